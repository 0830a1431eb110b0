// SPDX-License-Identifier: GPL-3.0-or-later
// The supporter's first gestures as a person makes them: the helped device's
// ID typed key by key into the home screen's real window (xdotool on the
// test display, at a slow and at a quick pace, in both languages), corrected
// with the arrow keys and Backspace, replaced through a selection and pasted;
// then Enter, the password typed into the connect sheet and Enter again, and
// the session to the other device (through the real vexel-server) starts.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>

#include "app/ui/common/id_input.h"
#include "app/ui/home/connect_sheet_panel.h"
#include "protocol/vx_ids.h"
#include "tests/support/child_process.h"
#include "tests/ui/home/device_window.h"

// Xlib after the toolkit's C++ headers: its macros break them.
#include <gdk/gdkx.h>

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::Device;
using test::DeviceWindow;

class ConnectJourneyServerTest : public test::ControllerServerTest {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  test::ScopedReducedMotion reduced{true};

  // Runs xdotool with `args` on the test display while the loop keeps the
  // window answering; true when it ran and exited with status 0.
  static bool xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    test::ChildProcess child;
    if (!child.start(argv)) return false;
    if (!test::runLoopUntil([&] { return !child.running(); }, 60s)) return false;
    // Let the last key events reach the entry.
    test::runLoopFor(100ms);
    return child.stop() == std::optional<int>(0);
  }

  // Gives the keyboard focus of the display to the window and the entry.
  static bool focus(DeviceWindow& w, Gtk::Entry& entry) {
    w.window.present();
    const auto xid = std::to_string(gdk_x11_window_get_xid(w.window.get_window()->gobj()));
    if (!xdotool({"windowfocus", "--sync", xid})) return false;
    entry.grab_focus();
    return test::runLoopUntil([&] { return entry.has_focus() && w.window.has_toplevel_focus(); }, 10s);
  }

  // What the X server shows of the window (the sheet included), as a PNG
  // in the artefact directory.
  static void saveShown(DeviceWindow& w, const std::string& name) {
    test::runLoopFor(100ms);
    auto gdk = w.window.get_window();
    auto pixels = Gdk::Pixbuf::create(gdk, 0, 0, gdk->get_width(), gdk->get_height());
    if (pixels) pixels->save(test::artifactDir() + "/" + name + ".png", "png");
  }

  static std::shared_ptr<SessionEngine> latest(Device& d) {
    return d->sessions().clientSessions().empty() ? nullptr : d->sessions().clientSessions().back();
  }
};

TEST_F(ConnectJourneyServerTest, TheIdTypedKeyByKeyCorrectedAndPastedConnectsWithThePasswordTypedInTheSheet) {
  Device helper("helper", server);
  Device helped("helped", server);
  test::await(helped->updateSettings(helped->settings().copyWith([](AppSettings& s) {
    s.autoAcceptSessionPassword = true;
    s.miniWhenHosted = false;
  })));
  const std::string id = helped->identity().vxId();
  const std::string grouped = VxIds::format(id);

  struct Pace {
    const char* lang;
    const char* delayMs;
  };
  for (const Pace& pace : {Pace{"en", "150"}, Pace{"fr", "40"}, Pace{"en", "40"}, Pace{"fr", "150"}}) {
    SCOPED_TRACE(std::string(pace.lang) + " at " + pace.delayMs + " ms per key");
    DeviceWindow w(helper, pace.lang);
    Gtk::Entry& entry = w.home().controlCard().idField().entry();
    ASSERT_TRUE(focus(w, entry));
    ASSERT_TRUE(xdotool({"type", "--delay", pace.delayMs, id}));
    EXPECT_EQ(entry.get_text().raw(), grouped);
    EXPECT_EQ(entry.get_position(), 11);
  }

  DeviceWindow w(helper, "en");
  Gtk::Entry& entry = w.home().controlCard().idField().entry();
  ASSERT_TRUE(focus(w, entry));
  ASSERT_TRUE(xdotool({"type", "--delay", "80", id}));
  ASSERT_EQ(entry.get_text().raw(), grouped);

  // Four steps left puts the caret after the sixth digit; Backspace erases
  // that digit and typing it again restores the ID, the caret after it.
  ASSERT_TRUE(xdotool({"key", "--delay", "60", "Left", "Left", "Left", "Left", "BackSpace"}));
  EXPECT_EQ(entry.get_text().raw(), VxIds::format(id.substr(0, 5) + id.substr(6)));
  EXPECT_EQ(entry.get_position(), 6);
  ASSERT_TRUE(xdotool({"type", "--delay", "60", id.substr(5, 1)}));
  EXPECT_EQ(entry.get_text().raw(), grouped);
  EXPECT_EQ(entry.get_position(), 7);

  // Everything selected, a typed digit replaces it.
  ASSERT_TRUE(xdotool({"key", "--delay", "60", "ctrl+a"}));
  ASSERT_TRUE(xdotool({"type", "--delay", "60", "7"}));
  EXPECT_EQ(entry.get_text().raw(), "7");

  // Pasted with its label and dashes around: the digits stay, grouped.
  Gtk::Clipboard::get()->set_text("ID: " + id.substr(0, 3) + "-" + id.substr(3, 3) + "-" + id.substr(6));
  ASSERT_TRUE(xdotool({"key", "--delay", "60", "ctrl+a", "ctrl+v"}));
  ASSERT_TRUE(test::runLoopUntil([&] { return entry.get_text() == grouped; }, 5s)) << entry.get_text();
  EXPECT_EQ(entry.get_position(), 11);
  test::saveScreenshot(w.window, "connect_journey_id_typed_en_light");

  // Enter opens the sheet with the password field focused; the password
  // typed and Enter start the session.
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(w.waitFor<ConnectSheetPanel>(1));
  auto* sheet = w.all<ConnectSheetPanel>()[0];
  EXPECT_EQ(sheet->idLabel().text(), grouped);
  ASSERT_TRUE(test::runLoopUntil([&] { return sheet->passwordEntry()->has_focus(); }, 5s));
  ASSERT_TRUE(xdotool({"type", "--delay", "60", helped->incoming().sessionPassword()}));
  EXPECT_EQ(sheet->passwordEntry()->get_text(), helped->incoming().sessionPassword());
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(test::runLoopUntil([&] { return latest(helper) != nullptr; }, 10s));
  auto engine = latest(helper);
  ASSERT_TRUE(linkPeers(helper, helped));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  ASSERT_TRUE(engine->remotePeer().has_value());
  EXPECT_EQ(engine->remotePeer()->vxId, id);
  EXPECT_EQ(w.shell->sessionPages().size(), 1u);

  // Ended, the device is among the recent connections of the home screen;
  // one click there opens the connect sheet for it again.
  test::await(engine->end("ended_by_client"));
  auto& recent = w.home().recentCard();
  ASSERT_TRUE(test::runLoopUntil([&] { return !recent.rows().empty(); }, 15s)) << "not in the recent connections";
  EXPECT_TRUE(recent.get_visible());
  ASSERT_EQ(recent.rows().size(), 1u);
  EXPECT_EQ(recent.rows()[0].vxId, id);
  EXPECT_EQ(recent.rows()[0].meta->get_text().substr(0, 12), grouped + ",");
  helper->sessions().removeSession(engine);
  test::runLoopFor(100ms);
  recent.rows()[0].button->clicked();
  ASSERT_TRUE(w.waitFor<ConnectSheetPanel>(1)) << "one click opens the sheet";
  EXPECT_EQ(w.all<ConnectSheetPanel>()[0]->idLabel().text(), grouped);
}

TEST_F(ConnectJourneyServerTest, AWrongPasswordAsksAgainInPlaceAndALockOutSaysHowLongToWait) {
  Device helper("helper", server);
  Device helped("helped", server);
  test::await(helped->updateSettings(helped->settings().copyWith([](AppSettings& s) {
    s.autoAcceptSessionPassword = true;
    s.miniWhenHosted = false;
  })));
  DeviceWindow w(helper, "en");
  const std::string id = helped->identity().vxId();
  w.home().controlCard().idField().setText(id);
  w.home().controlCard().connectButton().button().clicked();
  ASSERT_TRUE(w.waitFor<ConnectSheetPanel>(1));
  auto* sheet = w.all<ConnectSheetPanel>()[0];
  Gtk::Entry& password = *sheet->passwordEntry();
  auto attempt = [&](const std::string& typed) {
    password.set_text(typed);
    sheet->connectButton().button().clicked();
    return test::runLoopUntil([&] { return !sheet->busy() || w.all<ConnectSheetPanel>().empty(); }, 20s);
  };

  ASSERT_TRUE(attempt("wrong1"));
  ASSERT_EQ(w.all<ConnectSheetPanel>().size(), 1u) << "the sheet stays";
  EXPECT_TRUE(sheet->refusalLabel().get_visible());
  EXPECT_EQ(sheet->refusalLabel().get_text(), "Wrong password. Type it again.");
  EXPECT_EQ(password.get_text(), "");
  EXPECT_TRUE(password.is_focus());
  EXPECT_TRUE(w.shell->sessionPages().empty()) << "no session screen for a refused password";
  EXPECT_TRUE(helper->sessions().clientSessions().empty()) << "the refused attempt is not kept";
  saveShown(w, "connect_sheet_wrong_password_en_light");

  // Typing hides the reason; the right password connects from the same sheet.
  password.set_text(helped->incoming().sessionPassword());
  EXPECT_FALSE(sheet->refusalLabel().get_visible());
  sheet->connectButton().button().clicked();
  ASSERT_TRUE(test::runLoopUntil([&] { return latest(helper) != nullptr; }, 10s));
  auto engine = latest(helper);
  ASSERT_TRUE(linkPeers(helper, helped));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  ASSERT_TRUE(w.waitFor<ConnectSheetPanel>(0)) << "closed once accepted";
  EXPECT_EQ(w.shell->sessionPages().size(), 1u);
  test::await(engine->end("ended_by_client"));
  helper->sessions().removeSession(engine);

  // Five wrong passwords lock the helper out: the sixth try, even with the
  // right password, is told to wait, and for how long.
  w.home().controlCard().connectButton().button().clicked();
  ASSERT_TRUE(w.waitFor<ConnectSheetPanel>(1));
  sheet = w.all<ConnectSheetPanel>()[0];
  for (int i = 0; i < 5; ++i) {
    Gtk::Entry& field = *sheet->passwordEntry();
    field.set_text("wrong-" + std::to_string(i));
    sheet->connectButton().button().clicked();
    ASSERT_TRUE(test::runLoopUntil([&] { return sheet->refusalLabel().get_visible() && !sheet->busy(); }, 20s)) << i;
    EXPECT_EQ(sheet->refusalLabel().get_text(), "Wrong password. Type it again.") << i;
  }
  ASSERT_TRUE(helped->incoming().lockNotice()) << "this helper's device is locked out";
  sheet->passwordEntry()->set_text(helped->incoming().sessionPassword());
  sheet->connectButton().button().clicked();
  ASSERT_TRUE(test::runLoopUntil([&] { return sheet->refusalLabel().get_visible() && !sheet->busy(); }, 20s));
  EXPECT_EQ(sheet->refusalLabel().get_text(),
            "Too many wrong passwords: this device refuses connections for 1 min. Try again then.");
  EXPECT_EQ(sheet->passwordEntry()->get_text(), helped->incoming().sessionPassword()) << "kept for the next try";
  EXPECT_EQ(w.all<ConnectSheetPanel>().size(), 1u);
  saveShown(w, "connect_sheet_locked_out_en_light");
}

}  // namespace
}  // namespace vx
