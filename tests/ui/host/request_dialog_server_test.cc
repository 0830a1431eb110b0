// SPDX-License-Identifier: GPL-3.0-or-later
// The incoming request dialog on a device whose controller talks to the real
// vexel-server, asked by other devices through the service: it names the
// requester with the right badge and counts down; accepting with control
// unticked grants exactly the ticked rights (the client's session gets them
// from the answer on the wire); Escape refuses; two requests get two
// dialogs, one after the other; a second visitor while someone controls the
// device is told it will only watch. Screenshots in both languages and
// brightnesses.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "app/ui/host/incoming_request_dialog.h"
#include "protocol/vx_ids.h"
#include "tests/ui/home/device_window.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::Device;
using test::DeviceWindow;

// Drives the incoming request dialog from end to end: one or two devices ask a host through the
// server, the host's window puts up the dialog, and the tests read its widgets before answering. A
// request starts in ask(), is found on the host's side by dialog(), and its outcome is read back
// from the requester's own engine. Display names are set before the request goes out, and the
// DeviceWindow exists before anyone asks. Answers travel through the server, so each click or key
// press is followed by a wait on the engine's phase before its result is checked.
class RequestDialogServerTest : public test::ControllerServerTest {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  test::ScopedReducedMotion reduced{true};

  static void name(Device& d, const std::string& displayName) {
    test::await(d->updateSettings(d->settings().copyWith([&](AppSettings& s) { s.displayName = displayName; })));
  }
  // A request from `client` to `host` with the host's session password.
  static std::shared_ptr<SessionEngine> ask(Device& client, Device& host,
                                            std::optional<std::vector<SessionRight>> rights = std::nullopt) {
    // Comes back with the engine while the host has yet to decide, so callers still wait for the
    // phase to move. Without a rights list the choice is left to connectTo: the first test then
    // finds control and files ticked and no record choice.
    return test::await(
        client->sessions().connectTo(host->identity().vxId(), host->incoming().sessionPassword(), "session", rights));
  }
  static IncomingRequestDialog* dialog(DeviceWindow& w) {
    // Null stands for no dialog and also for more than one. Callers that dereference the result
    // directly have first waited for a count of exactly 1.
    auto shown = w.all<IncomingRequestDialog>();
    return shown.size() == 1 ? shown[0] : nullptr;
  }
  static bool answered(const std::shared_ptr<SessionEngine>& e) {
    // Any phase past these two counts, a refusal included, so tests that accept go on to check the
    // rights granted.
    return e->phase() != SessionPhase::requesting && e->phase() != SessionPhase::waitingAcceptance;
  }
  static void pressEscape(Gtk::Window& window) {
    GdkEvent* e = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event must own one of its
    // own. The window also has to be shown already, since get_window() gives null before it is
    // realized.
    e->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    e->key.send_event = TRUE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.keyval = GDK_KEY_Escape;
    // GTK expects a key event to carry its device; a hand-made event has none until it is set
    // here.
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // Hands the event straight to the top-level window, so the result does not depend on which
    // window has the display's keyboard focus.
    window.event(e);
    gdk_event_free(e);
  }
};

TEST_F(RequestDialogServerTest, ShowsTheRequesterCountsDownAndGrantsExactlyTheTickedRights) {
  Device host("host", server);
  Device client("client", server);
  name(client, "Reception");
  DeviceWindow w(host);

  auto engine = ask(client, host);
  ASSERT_TRUE(w.waitFor<IncomingRequestDialog>(1)) << "no dialog";
  auto* d = dialog(w);
  EXPECT_EQ(d->nameLabel().get_text(), "Reception");
  EXPECT_EQ(d->idLabel().get_text(), "ID " + VxIds::format(client->identity().vxId()));
  // The host has saved no contact for this client; the next test saves one for Bob and gets the
  // other badge.
  EXPECT_EQ(d->badge().get_text(), "Unknown");
  EXPECT_EQ(d->badge().tone(), VxBadgeTone::warn);
  EXPECT_EQ(d->avatar().initials(), "R") << "one word gives its first letter";
  ASSERT_NE(d->controlChoice(), nullptr);
  ASSERT_NE(d->filesChoice(), nullptr);
  EXPECT_TRUE(d->controlChoice()->checked()) << "asked for";
  EXPECT_TRUE(d->filesChoice()->checked());
  EXPECT_EQ(d->recordChoice(), nullptr) << "recording was not asked for";
  EXPECT_EQ(d->observerNotice(), nullptr);
  // The countdown moves with the request's time.
  const std::string first = d->countdownLabel().get_text();
  // A second may tick over between the request's arrival and this read, so both values are
  // accepted.
  EXPECT_TRUE(first == "The request expires in 60 s" || first == "The request expires in 59 s") << first;
  EXPECT_TRUE(test::runLoopUntil([&] { return d->countdownLabel().get_text() != first; }, 5s));
  test::saveScreenshot(w.window, "request_dialog_en_light");

  // Control was ticked above, so one flip unticks it; files is left as it was.
  d->controlChoice()->flip();
  d->acceptButton().button().clicked();
  ASSERT_TRUE(test::runLoopUntil([&] { return answered(engine); }, 15s));
  ASSERT_TRUE(w.waitFor<IncomingRequestDialog>(0));
  // What the client was granted, from the host's answer on the wire.
  using R = SessionRight;
  // The vectors are compared in order. Control is the only right taken away: clipboard and audio
  // are granted although no tick for them was touched.
  EXPECT_EQ(engine->rights(), (std::vector<R>{R::files, R::clipboard, R::audio}));
  EXPECT_TRUE(engine->controlDenied());
  ASSERT_EQ(host->sessions().hostSessions().size(), 1u);
  EXPECT_EQ(host->sessions().hostSessions()[0]->rights(), (std::vector<R>{R::files, R::clipboard, R::audio}));
  // The rights were already checked before the peers are linked, as they arrive with the answer.
  // Linking then shows that a connected session still cannot control.
  ASSERT_TRUE(linkPeers(client, host));
  EXPECT_TRUE(waitPhase(engine, SessionPhase::connected));
  EXPECT_FALSE(engine->canControl());
}

TEST_F(RequestDialogServerTest, EscapeRefusesAndTwoRequestsAreShownOneAfterTheOther) {
  Device host("host", server);
  Device alice("alice", server);
  Device bob("bob", server);
  name(alice, "Alice");
  name(bob, "");
  DeviceWindow w(host);
  Contact known;
  known.vxId = bob->identity().vxId();
  // The dialog is expected to be headed by the device name "bob", not by this saved name; the
  // contact shows only in the badge and the ID line.
  known.name = "Bob at home";
  test::await(host->account().saveContact(known));

  auto fromAlice = ask(alice, host, std::vector<SessionRight>{SessionRight::files, SessionRight::record});
  ASSERT_TRUE(w.waitFor<IncomingRequestDialog>(1));
  auto fromBob = ask(bob, host);
  // Both requests must have reached the host first, otherwise finding a single dialog would prove
  // nothing about queueing.
  ASSERT_TRUE(test::runLoopUntil([&] { return host->incoming().requests().size() == 2; }, 15s));
  ASSERT_EQ(w.all<IncomingRequestDialog>().size(), 1u) << "one dialog at a time";
  auto* d = dialog(w);
  EXPECT_EQ(d->nameLabel().get_text(), "Alice");
  EXPECT_FALSE(d->controlChoice()->checked()) << "control was not asked for";
  EXPECT_TRUE(d->filesChoice()->checked());
  ASSERT_NE(d->recordChoice(), nullptr);
  EXPECT_FALSE(d->recordChoice()->checked()) << "recording starts unticked";
  test::saveScreenshot(w.window, "request_dialog_record_en_light");

  pressEscape(w.window);
  ASSERT_TRUE(test::runLoopUntil([&] { return isFinal(fromAlice->phase()); }, 15s));
  EXPECT_EQ(fromAlice->reason(), std::optional<std::string>("declined"));

  // Then Bob's: without a display name it goes by its device name; known
  // from the address book.
  // (Compared by what it shows: the next dialog may reuse the first one's memory.)
  ASSERT_TRUE(test::runLoopUntil(
      [&] {
        // Between the two dialogs there may be none, so null just means polling again.
        auto* n = dialog(w);
        return n && n->nameLabel().get_text() == "bob";
      },
      15s))
      << "shown: " << (dialog(w) ? std::string(dialog(w)->nameLabel().get_text()) : "no dialog") << ", "
      << host->incoming().requests().size() << " request(s) waiting";
  // Fetched afresh, because the earlier pointer belonged to Alice's dialog, which is gone.
  d = dialog(w);
  EXPECT_EQ(d->idLabel().get_text(), "ID " + VxIds::format(bob->identity().vxId()) + ", in your address book");
  EXPECT_EQ(d->badge().get_text(), "Known");
  EXPECT_EQ(d->badge().tone(), VxBadgeTone::ok);
  test::saveScreenshot(w.window, "request_dialog_known_en_light");
  d->refuseButton().button().clicked();
  ASSERT_TRUE(test::runLoopUntil([&] { return isFinal(fromBob->phase()); }, 15s));
  EXPECT_EQ(fromBob->reason(), std::optional<std::string>("declined"));
  EXPECT_TRUE(w.waitFor<IncomingRequestDialog>(0));
  EXPECT_TRUE(host->sessions().hostSessions().empty());
}

TEST_F(RequestDialogServerTest, ASecondVisitorWhileSomeoneControlsIsToldItWillOnlyWatch) {
  Device host("host", server);
  Device first("first", server);
  Device second("second", server);
  name(second, "Night shift");
  test::await(host->updateSettings(host->settings().copyWith([](AppSettings& s) { s.miniWhenHosted = false; })));
  DeviceWindow w(host);

  auto controlling = ask(first, host);
  ASSERT_TRUE(w.waitFor<IncomingRequestDialog>(1));
  dialog(w)->acceptButton().button().clicked();
  ASSERT_TRUE(test::runLoopUntil([&] { return answered(controlling); }, 15s));
  ASSERT_TRUE(linkPeers(first, host));
  ASSERT_TRUE(waitPhase(controlling, SessionPhase::connected));
  // The second request must not go out before the host counts a controller, since that is what
  // turns the next visitor into an observer.
  ASSERT_TRUE(host->incoming().hasController());
  ASSERT_TRUE(w.waitFor<IncomingRequestDialog>(0));

  auto watching = ask(second, host);
  ASSERT_TRUE(w.waitFor<IncomingRequestDialog>(1));
  auto* d = dialog(w);
  EXPECT_TRUE(d->observerOnly());
  EXPECT_EQ(d->controlChoice(), nullptr);
  EXPECT_EQ(d->filesChoice(), nullptr);
  ASSERT_NE(d->observerNotice(), nullptr);
  EXPECT_EQ(d->observerNotice()->get_text(),
            "This device is already being controlled. Night shift will only be able to watch the screen.");
  test::saveScreenshot(w.window, "request_dialog_observer_en_light");
  d->acceptButton().button().clicked();
  ASSERT_TRUE(test::runLoopUntil([&] { return answered(watching); }, 15s));
  // The second device asked with the same defaults as the first, yet files and clipboard are
  // dropped along with control.
  EXPECT_EQ(watching->rights(), (std::vector<SessionRight>{SessionRight::audio})) << "only watching (and hearing)";
}

TEST_F(RequestDialogServerTest, TheDialogReadsWellInBothLanguagesAndBrightnesses) {
  Device host("host", server);
  Device client("client", server);
  name(client, "Reception");
  VxThemeManager theme;
  for (const char* lang : {"en", "fr"}) {
    for (bool dark : {false, true}) {
      const std::string shot = std::string("request_dialog_") + lang + (dark ? "_dark" : "_light") + "_full";
      SCOPED_TRACE(shot);
      // Applied before the window is built, so the dialog is shown in this brightness from the
      // start.
      theme.applyNow(dark);
      DeviceWindow w(host, lang);
      auto engine = ask(client, host);
      ASSERT_TRUE(w.waitFor<IncomingRequestDialog>(1));
      auto* d = dialog(w);
      if (std::string(lang) == "fr") {
        EXPECT_EQ(d->badge().get_text(), "Inconnue");
        EXPECT_EQ(d->controlChoice()->label().get_text(), "Autoriser le contrôle du clavier et de l'écran");
        // rfind with position 0 matches only at the start, which leaves the changing number of
        // seconds out of the comparison.
        EXPECT_EQ(d->countdownLabel().get_text().rfind("La demande expire dans ", 0), 0u);
      }
      test::runLoopFor(50ms);
      test::saveScreenshot(w.window, shot);
      d->refuseButton().button().clicked();
      ASSERT_TRUE(test::runLoopUntil([&] { return isFinal(engine->phase()); }, 15s));
      // The same two devices serve all four rounds, so the refused session is removed before the
      // client asks again.
      client->sessions().removeSession(engine);
      ASSERT_TRUE(w.waitFor<IncomingRequestDialog>(0));
    }
  }
  // The last round was dark; this puts the light look back.
  theme.applyNow(false);
}

}  // namespace
}  // namespace vx
