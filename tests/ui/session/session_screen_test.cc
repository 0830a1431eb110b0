// SPDX-License-Identifier: GPL-3.0-or-later
// The session screen over a real client engine whose network is faked
// (SessionTestRig): what each phase shows, the toolbar, the overlays, the
// fingerprint dialog, snacks, screenshots saved, and the leaving rules.
// Screenshots of each state are kept (English and French).
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "app/l10n/locale_state.h"
#include "app/services/account/api_exception.h"
#include "app/services/session/control/session_control.h"
#include "app/services/session/session_engine.h"
#include "app/theme/vx_overlay_host.h"
#include "app/theme/vx_theme_manager.h"
#include "app/ui/common/vx_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/session/chat_panel.h"
#include "app/ui/session/session_screen.h"
#include "base/virtual_scheduler.h"
#include "tests/support/fake_media_recorder.h"
#include "tests/support/session_test_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/shell_view/shell_view_rig.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using S = webrtc::PeerConnectionState;
using test::SessionTestRig;

// Screen context whose answers are plain fields that a test sets. Writing a field tells nobody: a
// screen that is already open hears of it through changed().
class FakeContext : public SessionScreenContext {
 public:
  bool floating = false;
  bool stats = false;
  bool signedIn = false;
  // Holds shared pointers, so a removed engine stays alive and a test can still compare it and
  // read its phase.
  std::vector<std::shared_ptr<SessionEngine>> removed;
  std::optional<bool> linkAnswer;
  std::exception_ptr linkError;

  bool floatingSessionTools() const override { return floating; }
  bool showSessionStats() const override { return stats; }
  bool loggedIn() const override { return signedIn; }
  bool trustedDevice(const std::string&) const override { return false; }
  // Records the engine before disposing it, so the count of removals also shows a session that was
  // removed twice.
  void removeSession(const std::shared_ptr<SessionEngine>& engine) override {
    removed.push_back(engine);
    engine->dispose();
  }
  // A set linkError wins over linkAnswer, and an unset answer counts as false. As a coroutine, it
  // hands the exception on through the Task.
  Task<bool> linkHostToAccount(std::shared_ptr<SessionEngine>) override {
    if (linkError) std::rethrow_exception(linkError);
    co_return linkAnswer.value_or(false);
  }
  // The stream carries an empty value, so the wrapper drops it and the listener reads the fields
  // again.
  Subscription observe(std::function<void()> fn) override {
    return changes.listen([f = std::move(fn)](const Unit&) { f(); });
  }
  void changed() { changes.emit(Unit{}); }
  Stream<Unit> changes;
};

// Fixture run once per language, the parameter being the locale code. The usual order is start(),
// open(), accept(), state(connected), openControl(): the answer needs the request made by start(),
// and messages from the host need the channels that exist after it.
class SessionScreenTest : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  // The rig runs on the fixture's scheduler, and signaling is registered before the engine is
  // made. The locale is set here, before any screen is built, so the first texts are already in
  // the tested language.
  SessionScreenTest() : rig(*sched, SessionRole::client) {
    theme.applyNow(false);
    window.get_style_context()->add_class("vx-root");
    rig.registerSignaling();
    engine = rig.makeEngine();
    locale.setLocale(GetParam());
  }
  // Drops the screen while the engine, the rig and the scheduler still exist, then pumps so that
  // work posted by its teardown runs before they go.
  ~SessionScreenTest() override {
    screen.reset();
    pump();
  }

  // Builds the screen over the engine in whatever phase it has reached, and counts calls of the
  // leave callback. It returns once the screen is mapped and wider than 1000, so sizes and focus
  // can be read.
  void open() {
    screen = std::make_unique<SessionScreen>(engine, context, locale, [this] { ++leaves; });
    screen->setOutputDirectory(out.path());
    host = std::make_unique<VxOverlayHost>(*screen);
    window.set_default_size(1100, 700);
    window.add(*host);
    window.show_all();
    pumpUntil([&] { return screen->get_mapped() && screen->get_allocated_width() > 1000; });
  }
  // Virtual timers, posted work and the toolkit's own events.
  void pump() {
    // At least 22 rounds run before an idle one may end the loop, and 400 is the cap. advance(0us)
    // fires timers already due but lets no virtual time pass.
    for (int i = 0; i < 400; ++i) {
      sched->runPosted();
      sched->advance(0us);
      bool moved = g_main_context_iteration(nullptr, FALSE);
      if (!moved && sched->pendingPosted() == 0 && i > 20) break;
    }
  }
  // Waits up to 10 s of real time and then pumps once more, so that follow-up work of the awaited
  // change is done too. It does not fail on a timeout; the checks after it do.
  void pumpUntil(const std::function<bool()>& pred) {
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!pred() && g_get_monotonic_time() < end) {
      pump();
      g_usleep(1000);
    }
    pump();
  }
  // Sends the request to the host. The task is kept in the fixture, so it lives on after this call
  // returns.
  void start(std::vector<SessionRight> rights = {SessionRight::control, SessionRight::files}) {
    task = engine->startAsClient("session", SessionTestRig::kRemoteId, "pw", rights);
    rig.settle();
    pump();
  }
  // Plays the host's yes. It must follow start(), since it answers the current request id; the
  // rights passed here may be fewer than those asked for. The public key belongs to the rig's
  // remote side, which later encrypts the host's messages.
  void accept(std::vector<SessionRight> rights = {SessionRight::control, SessionRight::files}) {
    rig.deliver(AnswerMessage{engine->requestId(), true, rights, std::nullopt, rig.remoteKeys.publicKeyBase64()});
    pump();
  }
  // Reports a connection state as the network would, then lets both the engine and the screen
  // react.
  void state(S s) {
    rig.stack->pc().setState(s);
    rig.settle();
    pump();
  }
  // Opens the three data channels by label. The tests call it after the peer connection is
  // connected, when the channels can be looked up.
  void openControl() {
    for (const char* label : {"control", "files", "stats"})
      rig.stack->pc().channel(label)->setState(webrtc::DataChannelState::open);
    pump();
  }
  // Encrypts the message as the peer does and puts it into the control channel, so it takes the
  // engine's own receiving path. The key exchange in accept() has to come first.
  void fromHost(const Json& message) {
    rig.stack->pc().channel("control")->inject(rig.encryptFromPeer(message));
    rig.settle();
    pump();
  }
  // The file name joins state and language, as in session_connecting_fr, so the two runs do not
  // overwrite each other.
  void shot(const std::string& state) {
    // Let the frame clock lay out what the last changes asked for.
    const gint64 end = g_get_monotonic_time() + 80000;
    // These 80 ms are real time: the toolkit's frame clock does not follow the virtual scheduler.
    while (g_get_monotonic_time() < end) {
      pump();
      g_usleep(2000);
    }
    test::saveScreenshot(window, "session_" + state + "_" + GetParam());
  }
  bool en() const { return GetParam() == "en"; }
  template <class W>
  std::vector<W*> all() {
    return test::findAll<W>(window);
  }
  // Searches the window's whole widget tree and returns the first match. Null means that no such
  // widget is there, which is how the tests see that a dialog or menu has closed.
  Gtk::Widget* named(const std::string& name) {
    for (auto* w : all<Gtk::Widget>())
      if (w->get_name() == name) return w;
    return nullptr;
  }
  // Collects the label texts of the snacks now in the window, found by their style class. A
  // comparison with the whole list therefore also fails on a snack too many.
  std::vector<std::string> snacks() {
    std::vector<std::string> out;
    for (auto* box : all<Gtk::Box>()) {
      if (!box->get_style_context()->has_class("vx-snack")) continue;
      for (auto* label : test::findAll<Gtk::Label>(*box)) out.push_back(label->get_text());
    }
    return out;
  }

  // Members are built in this order and destroyed in reverse. The scheduler comes first because
  // the rig is constructed on it, and the engine comes from the rig.
  ScopedVirtualScheduler sched;
  SessionTestRig rig;
  std::shared_ptr<SessionEngine> engine;
  LocaleState locale{"en"};
  std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>();
  test::TempDir out;
  int leaves = 0;
  Task<void> task;
  std::unique_ptr<SessionScreen> screen;
  std::unique_ptr<VxOverlayHost> host;
  VxThemeManager theme;
  Gtk::Window window;  // destroyed first: its content is owned above
};

// Cancelling before the host has answered must still tell it, with one bye. The exact counts of
// bye, removal and leaving catch a path that runs twice.
TEST_P(SessionScreenTest, WaitingShowsTheWaitAndCancelEndsTheSessionAndLeaves) {
  start();
  open();
  ASSERT_EQ(engine->phase(), SessionPhase::waitingAcceptance);
  ASSERT_EQ(screen->content(), SessionScreen::Content::connecting);
  ASSERT_NE(screen->connectingView(), nullptr);
  EXPECT_EQ(screen->connectingView()->text().get_text(),
            en() ? "Waiting for acceptance on the remote device" : "En attente d'acceptation sur l'appareil distant");
  EXPECT_EQ(screen->toolbar().statusText(), en() ? "Connecting" : "Connexion");
  EXPECT_EQ(screen->toolbar().endButton().label(), en() ? "End session" : "Terminer la session");
  shot("connecting");

  screen->connectingView()->cancelButton().button().clicked();
  // Leaving follows the end of the session through posted work, so the test waits for the callback
  // instead of reading the counter straight after the click.
  pumpUntil([&] { return leaves > 0; });
  EXPECT_EQ(engine->phase(), SessionPhase::ended);
  EXPECT_EQ(rig.sent("bye").size(), 1u);
  ASSERT_EQ(context->removed.size(), 1u);
  EXPECT_EQ(context->removed[0], engine);
  EXPECT_EQ(leaves, 1);
}

// A refusal ends in the failed phase, so closing afterwards must remove the session without
// sending a bye to a host that never accepted.
TEST_P(SessionScreenTest, ARefusedPasswordShowsTheReasonAloneAndCloseRemovesTheSession) {
  start();
  open();
  // Accepted is false, so the answer carries no rights and no key, only a reason code. The screen
  // turns that code into a sentence in the tested language.
  rig.deliver(AnswerMessage{engine->requestId(), false, {}, "bad_password", std::nullopt});
  pump();
  ASSERT_EQ(engine->phase(), SessionPhase::failed);
  ASSERT_EQ(screen->content(), SessionScreen::Content::final);
  ASSERT_NE(screen->finalView(), nullptr);
  EXPECT_TRUE(screen->finalView()->failed());
  EXPECT_EQ(screen->finalView()->reason().get_text(), en() ? "Incorrect password." : "Mot de passe incorrect.");
  EXPECT_EQ(screen->finalView()->sessionWith(), nullptr) << "never connected";
  EXPECT_EQ(screen->finalView()->closeButton().label(), en() ? "Close" : "Fermer");
  shot("failed");

  // A back request after the end only closes.
  screen->navigateBack();
  pump();
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(context->removed.size(), 1u);
  EXPECT_TRUE(rig.sent("bye").empty());
}

TEST_P(SessionScreenTest, LiveShowsTheViewTheToolsAndTheFingerprintOnceThenReconnectingAndBackEnds) {
  start();
  open();
  accept();
  // The host's yes changes the text but not the content: the live view waits for the peer
  // connection.
  EXPECT_EQ(screen->content(), SessionScreen::Content::connecting);
  EXPECT_EQ(screen->connectingView()->text().get_text(), en() ? "Connecting" : "Connexion");
  state(S::connected);
  openControl();
  ASSERT_EQ(engine->phase(), SessionPhase::connected);
  ASSERT_EQ(screen->content(), SessionScreen::Content::live);
  ASSERT_NE(screen->remoteView(), nullptr);
  EXPECT_TRUE(screen->remoteView()->is_focus()) << "the view takes the keyboard when shown";
  EXPECT_EQ(screen->toolbar().statusText(), en() ? "Direct connection, 0 ms" : "Connecté en direct, 0 ms");
  std::vector<SessionCommand> tools;
  for (const auto& b : screen->toolbar().buttons()) tools.push_back(b->command());
  // Checks the exact set and order for the rights to control and files. The screen tool is absent
  // because the host has not yet listed its screens, and the record tool because that right was
  // not asked for.
  EXPECT_EQ(tools,
            (std::vector<SessionCommand>{SessionCommand::viewControl, SessionCommand::quality, SessionCommand::files,
                                         SessionCommand::chat, SessionCommand::microphone, SessionCommand::camera,
                                         SessionCommand::ctrlAltDel, SessionCommand::privacy, SessionCommand::actions,
                                         SessionCommand::screenshot, SessionCommand::clipboard,
                                         SessionCommand::actualSize, SessionCommand::fullscreen}));
  // The supporter's clipboard stays here until they share it for this session.
  EXPECT_FALSE(engine->clipboardSharing());
  // Run without a pump: the engine's flag and the tool's active state must both change within the
  // call.
  screen->run(SessionCommand::clipboard);
  EXPECT_TRUE(engine->clipboardSharing());
  EXPECT_TRUE(screen->toolbar().button(SessionCommand::clipboard)->active());
  pumpUntil([&] { return named("vx-fingerprint-dialog") != nullptr; });
  ASSERT_NE(named("vx-fingerprint-dialog"), nullptr) << "the fingerprint dialog opens once connected";
  shot("fingerprint");
  // The OK button is found by its type inside the dialog, so this does not depend on the language.
  for (auto* b : test::findAll<VxPrimaryButton>(*named("vx-fingerprint-dialog"))) b->button().clicked();
  pumpUntil([&] { return named("vx-fingerprint-dialog") == nullptr; });
  EXPECT_EQ(named("vx-fingerprint-dialog"), nullptr) << "OK closes it";

  // The host's two screens add the screen tool; view-only relabels the first.
  fromHost({{"t", "screens"},
            {"items", Json::array({Json{{"index", 0}, {"name", "A"}, {"width", 1920}, {"height", 1080}},
                                   Json{{"index", 1}, {"name", "B"}, {"width", 1280}, {"height", 1024}}})}});
  // button() gives null for a tool that is not offered, so this check also guards the label read
  // that follows.
  ASSERT_NE(screen->toolbar().button(SessionCommand::screen), nullptr);
  EXPECT_EQ(screen->toolbar().button(SessionCommand::screen)->labelText(), en() ? "Screen 1 of 2" : "Écran 1 sur 2");
  screen->run(SessionCommand::viewControl);
  pump();
  EXPECT_TRUE(engine->viewOnly());
  EXPECT_EQ(screen->toolbar().button(SessionCommand::viewControl)->labelText(), en() ? "View" : "Affichage");
  EXPECT_FALSE(screen->toolbar().button(SessionCommand::viewControl)->active());
  EXPECT_EQ(screen->toolbar().button(SessionCommand::ctrlAltDel), nullptr) << "no control tools while viewing";
  // Switches back to control, so the rest of the test runs with the full set of tools.
  screen->run(SessionCommand::viewControl);
  pump();

  // The files tool opens the side panel only when a panel maker is given.
  screen->run(SessionCommand::files);
  pump();
  EXPECT_EQ(screen->panel(), SessionPanel::files);
  EXPECT_TRUE(screen->toolbar().button(SessionCommand::files)->active());

  // Losing a connection that was once up leads to reconnecting, not to failure, and the live
  // content gains a notice.
  state(S::disconnected);
  ASSERT_EQ(engine->phase(), SessionPhase::reconnecting);
  ASSERT_NE(screen->noticeBadge(), nullptr);
  EXPECT_EQ(screen->noticeBadge()->get_text(),
            en() ? "Connection lost, reconnecting…" : "Connexion perdue, reconnexion en cours…");
  EXPECT_EQ(screen->toolbar().statusText(), en() ? "Reconnecting" : "Reconnexion") << "not a first connection";
  shot("reconnecting");

  // Back while reconnecting ends the session.
  screen->navigateBack();
  // Ending from the reconnecting phase also goes through a bye and a removal, as the counts below
  // show.
  pumpUntil([&] { return leaves > 0; });
  EXPECT_EQ(engine->phase(), SessionPhase::ended);
  EXPECT_EQ(rig.sent("bye").size(), 1u);
  EXPECT_EQ(context->removed.size(), 1u);
}

TEST_P(SessionScreenTest, EndedByTheHostAfter61SecondsSaysSoWithTwoMinutes) {
  start();
  open();
  accept();
  state(S::connected);
  openControl();
  // 61 s is one second past a full minute. Rounded up it reads 2 min, while truncating or rounding
  // to the nearest would give 1 min.
  sched->advance(61s);
  pump();
  // The dialog must be open before the host ends the session, otherwise finding none afterwards
  // would prove nothing.
  pumpUntil([&] { return named("vx-fingerprint-dialog") != nullptr; });
  fromHost({{"t", "end"}});
  ASSERT_EQ(engine->phase(), SessionPhase::ended);
  pumpUntil([&] { return named("vx-fingerprint-dialog") == nullptr; });
  EXPECT_EQ(named("vx-fingerprint-dialog"), nullptr) << "the fingerprint goes with the session";
  ASSERT_EQ(screen->content(), SessionScreen::Content::final);
  EXPECT_FALSE(screen->finalView()->failed());
  EXPECT_EQ(screen->finalView()->reason().get_text(),
            en() ? "Session ended by the host" : "Session terminée par l'hôte");
  ASSERT_NE(screen->finalView()->sessionWith(), nullptr);
  // The host's id is shown in groups of three digits, and the minutes come from the virtual clock
  // advanced above.
  EXPECT_EQ(screen->finalView()->sessionWith()->get_text(),
            en() ? "Session with 222 222 226, 2 min" : "Session avec 222 222 226, 2 min");
  shot("ended");
  screen->finalView()->closeButton().button().clicked();
  pump();
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(context->removed.size(), 1u);
}

TEST_P(SessionScreenTest, AHostThatRefusedControlGivesTheViewOnlySnackOnce) {
  start({SessionRight::control, SessionRight::files});
  open();
  // The host grants files but not control, although both were asked for. That difference is what
  // sets controlDenied().
  accept({SessionRight::files});
  state(S::connected);
  ASSERT_TRUE(engine->controlDenied());
  pumpUntil([&] { return !snacks().empty(); });
  EXPECT_EQ(snacks(),
            (std::vector<std::string>{en() ? "View only: the remote device did not give control."
                                           : "Affichage seulement : l'appareil distant n'a pas donné le contrôle."}));
  EXPECT_EQ(screen->toolbar().button(SessionCommand::viewControl), nullptr);
  // Drops the connection and brings it back, to show that a reconnection does not repeat the
  // notice.
  state(S::disconnected);
  state(S::connected);
  // The first snack may still be showing or may have gone by now, so one or none is accepted and a
  // second one fails.
  EXPECT_LE(snacks().size(), 1u) << "only after the first connection";
}

TEST_P(SessionScreenTest, WithTheFloatingControlTheToolbarShowsTheTitleAndNoSidePanel) {
  // Set before the screen is built, so it opens with the floating control and no notification is
  // needed.
  context->floating = true;
  start();
  open();
  accept();
  state(S::connected);
  EXPECT_TRUE(screen->toolbar().title().get_visible());
  EXPECT_EQ(screen->toolbar().title().get_text(), "222 222 226");
  EXPECT_TRUE(screen->toolbar().buttons().empty());
  // The command can be run even though its toolbar button is absent. In this mode it must not open
  // the side panel.
  screen->run(SessionCommand::files);
  pump();
  EXPECT_EQ(screen->sidePanel(), nullptr);
  context->floating = false;
  // Changing the field is not enough: the open screen reads the setting again when it is notified.
  context->changed();
  pump();
  EXPECT_FALSE(screen->toolbar().buttons().empty()) << "the tools come back with the setting";
}

TEST_P(SessionScreenTest, AServiceRefusalOfTheLinkReadsInTheLanguageNotAsTheServicesText) {
  context->signedIn = true;
  // The text in the exception must never reach the user. The snack is chosen by the code
  // account_required, so it can be in the tested language.
  context->linkError = std::make_exception_ptr(ApiException(403, "account_required", "raw English message"));
  start();
  open();
  accept();
  state(S::connected);
  screen->run(SessionCommand::link);
  pumpUntil([&] { return !snacks().empty(); });
  EXPECT_EQ(snacks(), (std::vector<std::string>{en() ? "This device is not linked to your account."
                                                     : "Cet appareil n'est pas lié à votre compte."}));
}

TEST_P(SessionScreenTest, AScreenshotFromTheHostIsSavedAndAnnounced) {
  start();
  open();
  accept();
  state(S::connected);
  openControl();
  // The same seven bytes that both messages below carry in base64. The saved file must hold
  // exactly these.
  const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  // Sent unasked, it is not kept.
  fromHost({{"t", "screenshot_data"}, {"png", "iVBORwECAw=="}});
  pump();
  GDir* before = g_dir_open(out.path().c_str(), 0, nullptr);
  // Passes both when the folder cannot be opened and when it is empty; a first entry of any name
  // fails it.
  EXPECT_EQ(before ? g_dir_read_name(before) : nullptr, nullptr) << "nothing saved unasked";
  if (before) g_dir_close(before);
  // Asking for the screenshot is what makes the next, identical message acceptable.
  screen->run(SessionCommand::screenshot);
  pump();
  fromHost({{"t", "screenshot_data"}, {"png", "iVBORwECAw=="}});
  std::string saved;
  pumpUntil([&] {
    GDir* dir = g_dir_open(out.path().c_str(), 0, nullptr);
    // The name belongs to the open directory handle, so it is copied into saved before the handle
    // is closed.
    if (const char* name = dir ? g_dir_read_name(dir) : nullptr) saved = name;
    if (dir) g_dir_close(dir);
    // Waits for both signs, because the file may be there before the snack that announces it.
    return !saved.empty() && !snacks().empty();
  });
  ASSERT_FALSE(saved.empty());
  // A search backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(saved.rfind("vexel-", 0), 0u);
  EXPECT_EQ(saved.substr(saved.size() - 4), ".png");
  EXPECT_EQ(out.read(saved), std::string(png.begin(), png.end()));
  ASSERT_EQ(snacks().size(), 1u);
  // The snack gives the full path, not just the file name.
  EXPECT_EQ(snacks()[0], (en() ? "Screenshot: " : "Capture d'écran: ") + out.file(saved));
}

TEST_P(SessionScreenTest, TheRecordToolRecordsIntoTheOutputFolderAndSaysWhereAndWhyItStopped) {
  // Recording is the one right asked for and granted here, and that is enough for the tool to be
  // offered.
  start({SessionRight::record});
  open();
  accept({SessionRight::record});
  state(S::connected);
  openControl();
  auto track = std::make_shared<test::FakeMediaTrack>("v", webrtc::TrackKind::video, rig.stack->calls);
  auto stream = std::make_shared<test::FakeMediaStream>("s", std::vector<std::shared_ptr<webrtc::MediaTrack>>{track},
                                                        rig.stack->calls);
  // Announces a video track with its stream, as a connected host would, so that there is something
  // to record.
  rig.stack->pc().tracksAdded().emit(webrtc::TrackEvent{track, {stream}});
  pump();
  auto recorder = std::make_shared<test::FakeMediaRecorder>();
  // Must be set before the command runs: the fake stack hands this recorder to the engine, and the
  // test reads the chosen path from it.
  rig.stack->nextRecorder = recorder;
  ASSERT_NE(screen->toolbar().button(SessionCommand::record), nullptr);
  EXPECT_EQ(screen->toolbar().button(SessionCommand::record)->labelText(), en() ? "Record" : "Enregistrer");

  screen->run(SessionCommand::record);
  pumpUntil([&] { return engine->recording(); });
  // One start means one file. Its path is kept to check that the snack later names the same file.
  ASSERT_EQ(recorder->started.size(), 1u);
  const std::string path = recorder->started[0];
  EXPECT_EQ(path.rfind(out.path() + "/vexel-", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".mp4");
  ASSERT_NE(screen->toolbar().button(SessionCommand::record), nullptr);
  EXPECT_TRUE(screen->toolbar().button(SessionCommand::record)->active());
  EXPECT_EQ(screen->toolbar().button(SessionCommand::record)->labelText(), en() ? "Recording" : "Enregistrement");
  shot("recording");

  // The same command stops a recording that is running. The wait covers both the engine's flag and
  // the snack, which need not change together.
  screen->run(SessionCommand::record);
  pumpUntil([&] { return !engine->recording() && !snacks().empty(); });
  EXPECT_EQ(snacks(), std::vector<std::string>{(en() ? "Recording saved: " : "Enregistrement sauvegardé : ") + path});

  // A fresh recorder for the second recording, so the failure below reaches that one and not the
  // finished one.
  auto failing = std::make_shared<test::FakeMediaRecorder>();
  rig.stack->nextRecorder = failing;
  screen->run(SessionCommand::record);
  pumpUntil([&] { return engine->recording(); });
  // The recorder fails by itself, with no command from the user. The engine has to notice, stop
  // recording and pass on the reason.
  failing->fail("disk_full");
  pumpUntil([&] { return !engine->recording(); });
  // Compared with the whole list, so the earlier snack about the saved file must be gone by now.
  EXPECT_EQ(snacks(), std::vector<std::string>{en() ? "Recording stopped: the disk is full."
                                                    : "Enregistrement arrêté : le disque est plein."});
}

TEST_P(SessionScreenTest, ChatFromTheHostCountsUnreadUntilTheChatPanelOpens) {
  start();
  open();
  accept();
  state(S::connected);
  openControl();
  fromHost({{"t", "chat"}, {"text", "hello supporter"}, {"ts", 1}});
  fromHost({{"t", "chat"}, {"text", "are you there?"}, {"ts", 2}});
  ASSERT_NE(screen->toolbar().button(SessionCommand::chat), nullptr);
  // Both messages came while the chat was closed, so each counts as unread.
  EXPECT_EQ(screen->toolbar().button(SessionCommand::chat)->badge(), 2);
  shot("chat_unread");
  screen->run(SessionCommand::chat);
  pump();
  // Opening the panel marks the messages as read in the engine, and the badge on the tool follows.
  EXPECT_EQ(engine->unreadChat(), 0);
  EXPECT_EQ(screen->toolbar().button(SessionCommand::chat)->badge(), 0);
  EXPECT_TRUE(screen->toolbar().button(SessionCommand::chat)->active());
  fromHost({{"t", "chat"}, {"text", "still here"}, {"ts", 3}});
  EXPECT_EQ(screen->toolbar().button(SessionCommand::chat)->badge(), 0) << "no badge while the chat is open";
  // A flood: the panel shows what the session keeps, the newest.
  ChatPanel panel(engine, locale.l10n());
  // The panel is built after the three messages arrived, so it has to fill itself from the
  // session's history.
  EXPECT_EQ(panel.bubbleCount(), 3u);
  for (int i = 0; i < 520; ++i) fromHost({{"t", "chat"}, {"text", "flood " + std::to_string(i)}, {"ts", 4}});
  EXPECT_EQ(panel.bubbleCount(), SessionControl::kMaxChatMessages);
  // 3 + 520 messages make 523, of which 500 are kept. The 23 dropped are the first three and flood
  // 0 to 19, so flood 20 is now the oldest.
  EXPECT_EQ(panel.bubble(0).get_text(), "flood 20");
  EXPECT_EQ(panel.bubble(panel.bubbleCount() - 1).get_text(), "flood 519");
}

// Restart and shut down are asked about first (Cancel has the keyboard);
// only a confirmation sends them. A Linux host is offered no safe-mode
// restart, which it would not carry out.
TEST_P(SessionScreenTest, RestartAndShutDownAskFirstAndOnlyWhatTheHostDoesIsOffered) {
  start();
  open();
  accept();
  state(S::connected);
  openControl();
  fromHost({{"t", "host_info"}, {"platform", "linux"}});
  pumpUntil([&] { return named("vx-fingerprint-dialog") != nullptr; });
  // Closes the fingerprint dialog first, so the menu and the confirmation are the only popups the
  // rest of the test deals with.
  for (auto* b : test::findAll<VxPrimaryButton>(*named("vx-fingerprint-dialog"))) b->button().clicked();
  pumpUntil([&] { return named("vx-fingerprint-dialog") == nullptr; });
  // Reads the messages sent on the control channel anew at each call, so the same expression
  // serves before and after an answer.
  auto combos = [&] { return rig.controlMessages(*rig.stack->pc().channel("control"), "key_combo"); };
  // Gives an empty list when no menu is open, so it can be used directly as a condition to wait
  // for.
  auto menuEntries = [&] {
    std::vector<Gtk::Button*> out;
    if (auto* menu = named("vx-session-menu"))
      for (auto* b : test::findAll<Gtk::Button>(*menu)) out.push_back(b);
    return out;
  };
  // Opens the actions menu, checks its complete list and clicks one entry. Comparing the whole
  // list is what shows that a Linux host gets no entry for safe mode.
  auto choose = [&](const std::string& label) {
    screen->run(SessionCommand::actions);
    pumpUntil([&] { return !menuEntries().empty(); });
    std::vector<std::string> labels;
    for (auto* b : menuEntries()) labels.push_back(b->get_label());
    EXPECT_EQ(labels,
              en() ? (std::vector<std::string>{"Lock", "Task manager", "Restart", "Shut down"})
                   : (std::vector<std::string>{"Verrouiller", "Gestionnaire de tâches", "Redémarrer", "Éteindre"}));
    for (auto* b : menuEntries())
      if (b->get_label() == label) b->clicked();
    pumpUntil([&] { return named("vx-confirm-dialog") != nullptr; });
  };
  // The confirmation must be open, since the search starts from it. The result is null when no
  // button bears the label.
  auto dialogButton = [&](const std::string& label) -> Gtk::Button* {
    for (auto* b : test::findAll<VxButton>(*named("vx-confirm-dialog")))
      if (b->label() == label) return &b->button();
    return nullptr;
  };

  choose(en() ? "Restart" : "Redémarrer");
  ASSERT_NE(named("vx-confirm-dialog"), nullptr) << "asked first";
  shot("confirm_restart");
  EXPECT_TRUE(combos().empty()) << "nothing sent before the answer";
  Gtk::Button* cancel = dialogButton(en() ? "Cancel" : "Annuler");
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(cancel->is_focus()) << "the safe answer has the keyboard";
  cancel->clicked();
  pumpUntil([&] { return named("vx-confirm-dialog") == nullptr; });
  EXPECT_TRUE(combos().empty()) << "cancelled: nothing sent";

  choose(en() ? "Shut down" : "Éteindre");
  ASSERT_NE(named("vx-confirm-dialog"), nullptr);
  // The confirming button has the same text as the menu entry, so the search is limited to the
  // dialog.
  Gtk::Button* confirm = dialogButton(en() ? "Shut down" : "Éteindre");
  ASSERT_NE(confirm, nullptr);
  confirm->clicked();
  pumpUntil([&] { return !combos().empty(); });
  ASSERT_EQ(combos().size(), 1u);
  // The default makes a message without a name fail the comparison instead of throwing.
  EXPECT_EQ(combos()[0].value("name", ""), "shutdown");
}

// At every width from 800 up each tool is either shown whole in the row or
// listed behind More, in order; More's menu runs the tool chosen, and
// Escape closes it.
TEST_P(SessionScreenTest, EveryToolIsReachableAtEveryWidthAndNoLabelIsCut) {
  start();
  open();
  accept();
  state(S::connected);
  openControl();
  fromHost({{"t", "screens"},
            {"items", Json::array({Json{{"index", 0}, {"name", "A"}, {"width", 1920}, {"height", 1080}},
                                   Json{{"index", 1}, {"name", "B"}, {"width", 1280}, {"height", 720}}})}});
  pumpUntil([&] { return named("vx-fingerprint-dialog") != nullptr; });
  for (auto* b : test::findAll<VxPrimaryButton>(*named("vx-fingerprint-dialog"))) b->button().clicked();
  pumpUntil([&] { return named("vx-fingerprint-dialog") == nullptr; });
  auto& bar = screen->toolbar();
  // The full order, hidden tools included, taken once as the reference for every width below.
  std::vector<SessionCommand> all;
  for (const auto& b : bar.buttons()) all.push_back(b->command());
  ASSERT_GE(all.size(), 10u);
  for (int width : {800, 1000, 1280, 1600}) {
    // Adds the width to any failure message inside the loop.
    SCOPED_TRACE(width);
    window.resize(width, 700);
    pumpUntil([&] { return screen->get_allocated_width() == width; });
    // The wait ends silently after its time limit, so the width is checked before anything is
    // measured.
    ASSERT_EQ(screen->get_allocated_width(), width);
    // Besides the picture, this gives the frame clock time to finish the layout that is measured
    // next.
    shot("toolbar_" + std::to_string(width));
    std::vector<SessionCommand> reached;
    for (const auto& b : bar.buttons()) {
      // Tools that do not fit stay in buttons() but are not child-visible, so they are counted
      // through overflow() instead.
      if (!b->get_child_visible()) continue;
      reached.push_back(b->command());
      int min = 0;
      int nat = 0;
      b->get_preferred_width(min, nat);
      // A button at least as wide as its natural width has room for its whole label.
      EXPECT_GE(b->get_allocated_width(), nat) << b->labelText() << " is cut";
    }
    const auto hidden = bar.overflow();
    for (const auto& t : hidden) reached.push_back(t.command);
    // Shown tools come first and hidden ones after, so equality means that the overflow is the
    // tail of the list. If nine of fourteen are shown, More must hold the tenth to the fourteenth.
    EXPECT_EQ(reached, all) << "each tool once, shown or behind More, in order";
    EXPECT_EQ(bar.moreButton().get_child_visible(), !hidden.empty());
    // Finds the right edge of the row: that of the last visible tool or, when there is an
    // overflow, that of the More button.
    int rowRight = 0;
    for (const auto& b : bar.buttons())
      if (b->get_child_visible()) rowRight = std::max(rowRight, b->get_allocation().get_x() + b->get_allocated_width());
    if (!hidden.empty()) rowRight = bar.moreButton().get_allocation().get_x() + bar.moreButton().get_allocated_width();
    EXPECT_LE(rowRight, bar.endButton().get_allocation().get_x()) << "nothing under the End button";
    // Where every tool fits, there is no More menu to test.
    if (hidden.empty()) continue;

    // More lists the hidden tools; Escape closes it, a choice runs the tool.
    EXPECT_EQ(bar.moreButton().labelText(), en() ? "More" : "Plus");
    bar.moreButton().clicked();
    pumpUntil([&] { return named("vx-session-menu") != nullptr; });
    ASSERT_NE(named("vx-session-menu"), nullptr);
    std::vector<std::string> entries;
    for (auto* b : test::findAll<Gtk::Button>(*named("vx-session-menu"))) entries.push_back(b->get_label());
    std::vector<std::string> expected;
    for (const auto& t : hidden) expected.push_back(t.label);
    EXPECT_EQ(entries, expected);
    Gtk::Widget* focus = window.get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->is_ancestor(*named("vx-session-menu"))) << "the keyboard is in the menu";
    GdkEvent* escape = gdk_event_new(GDK_KEY_PRESS);
    // The event takes its own reference on the window, because freeing the event releases one.
    escape->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    escape->key.keyval = GDK_KEY_Escape;
    // Delivers the key to the focused widget and then up through its parents, so the menu gets
    // Escape because it holds the keyboard.
    gtk_window_propagate_key_event(window.gobj(), &escape->key);
    gdk_event_free(escape);
    pumpUntil([&] { return named("vx-session-menu") == nullptr; });
    EXPECT_EQ(named("vx-session-menu"), nullptr) << "Escape closed the menu";
  }
  // Chosen from More at the narrowest width: the last tool runs.
  window.resize(800, 700);
  // The loop ended at its widest setting, so the window is narrowed again and the overflow read
  // afresh.
  pumpUntil([&] { return screen->get_allocated_width() == 800; });
  const auto hidden = bar.overflow();
  ASSERT_FALSE(hidden.empty());
  const std::string clipboardLabel = en() ? "Share my clipboard" : "Partager mon presse-papiers";
  ASSERT_TRUE(std::any_of(hidden.begin(), hidden.end(),
                          [](const SessionTool& t) { return t.command == SessionCommand::clipboard; }));
  bar.moreButton().clicked();
  pumpUntil([&] { return named("vx-session-menu") != nullptr; });
  Gtk::Button* entry = nullptr;
  for (auto* b : test::findAll<Gtk::Button>(*named("vx-session-menu")))
    if (b->get_label() == clipboardLabel) entry = b;
  ASSERT_NE(entry, nullptr);
  // Confirms that sharing is off, so the change below can only come from the menu entry.
  EXPECT_FALSE(engine->clipboardSharing());
  entry->clicked();
  pumpUntil([&] { return engine->clipboardSharing(); });
  EXPECT_TRUE(engine->clipboardSharing());
}

// Actual size puts the view in a scrolled window at the video's size; F11
// (left by the remote view, never sent to the host) and the tool switch
// full screen, and the tools say which mode is on.
TEST_P(SessionScreenTest, ActualSizeAndFullScreenAreToolsAndF11SwitchesFullScreen) {
  start();
  open();
  accept();
  state(S::connected);
  openControl();
  auto& bar = screen->toolbar();
  ASSERT_NE(bar.button(SessionCommand::actualSize), nullptr);
  EXPECT_FALSE(bar.button(SessionCommand::actualSize)->active());
  ASSERT_NE(screen->remoteView(), nullptr);
  EXPECT_FALSE(screen->remoteView()->actualSize());
  screen->run(SessionCommand::actualSize);
  pump();
  EXPECT_TRUE(screen->remoteView()->actualSize());
  EXPECT_TRUE(bar.button(SessionCommand::actualSize)->active());
  // The view sits in a viewport inside the scrolled window, hence the two steps up.
  EXPECT_NE(dynamic_cast<Gtk::ScrolledWindow*>(screen->remoteView()->get_parent()->get_parent()), nullptr)
      << "the view scrolls";
  // The same command goes back to the fitted view.
  screen->run(SessionCommand::actualSize);
  pump();
  EXPECT_FALSE(screen->remoteView()->actualSize());

  EXPECT_EQ(bar.button(SessionCommand::fullscreen)->labelText(), en() ? "Full screen" : "Plein écran");
  GdkEvent* f11 = gdk_event_new(GDK_KEY_PRESS);
  f11->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  f11->key.keyval = GDK_KEY_F11;
  // The event starts at the focused widget, so the remote view must have the keyboard for this to
  // show that it lets F11 pass.
  screen->remoteView()->grab_focus();
  gtk_window_propagate_key_event(window.gobj(), &f11->key);
  pump();
  EXPECT_TRUE(bar.button(SessionCommand::fullscreen)->active()) << "F11 went up to the screen";
  EXPECT_EQ(bar.button(SessionCommand::fullscreen)->labelText(), en() ? "Exit full screen" : "Quitter le plein écran");
  // Reads what was really sent on the control channel; a forwarded key would appear there as
  // key_down.
  EXPECT_TRUE(rig.controlMessages(*rig.stack->pc().channel("control"), "key_down").empty())
      << "F11 is not sent to the host";
  // The same event is delivered a second time to leave full screen, and is freed after that.
  gtk_window_propagate_key_event(window.gobj(), &f11->key);
  gdk_event_free(f11);
  pump();
  EXPECT_FALSE(bar.button(SessionCommand::fullscreen)->active());
  // The tool must switch the same state as the key, in both directions.
  screen->run(SessionCommand::fullscreen);
  pump();
  EXPECT_TRUE(bar.button(SessionCommand::fullscreen)->active());
  shot("fullscreen");
  screen->run(SessionCommand::fullscreen);
  pump();

  // The quality menu marks the mode in force and starts the keyboard on it.
  screen->run(SessionCommand::quality);
  pumpUntil([&] { return named("vx-session-menu") != nullptr; });
  ASSERT_NE(named("vx-session-menu"), nullptr);
  std::vector<std::string> marked;
  for (auto* b : test::findAll<Gtk::Button>(*named("vx-session-menu")))
    if (b->get_style_context()->has_class("vx-current")) {
      marked.push_back(b->get_label());
      EXPECT_TRUE(b->is_focus());
    }
  EXPECT_EQ(marked, std::vector<std::string>{en() ? "Balanced" : "Équilibré"});
}

// Runs the whole suite once per language and uses the code as the test's suffix, so a failure
// shows which language it came from.
INSTANTIATE_TEST_SUITE_P(Languages, SessionScreenTest, ::testing::Values("en", "fr"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vx
