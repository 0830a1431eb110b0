// SPDX-License-Identifier: GPL-3.0-or-later
// SessionScreen, continued: the commands of the toolbar and the floating
// control, the engine's events and screenshots, the fingerprint dialog.
#include <gdk/gdkkeysyms.h>
#include <glib.h>

#include <algorithm>
#include <chrono>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/ui/session/recording_texts.h"
#include "app/ui/session/session_dialogs.h"
#include "app/ui/session/session_screen.h"
#include "app/ui/session/session_texts.h"
#include "app/ui/util/service_error_text.h"
#include "base/blocking_call.h"
#include "base/scheduler.h"
#include "protocol/enums.h"

namespace vx {

namespace k = L10nKey;

// Dispatches a command either straight to the engine or to a spawned coroutine, which opens a menu
// or awaits an operation and then applies or reports the result. The coroutines here take a
// WeakToken and test it after a wait before using the screen again, since the screen may be
// destroyed while they are suspended. They copy the engine's shared_ptr into a local when they
// need it after the wait. Once leaving_ is set, commands are ignored; the overflow menu comes back
// through run() and so meets the same check.
void SessionScreen::run(SessionCommand command) {
  if (leaving_) return;
  auto alive = lifetime_.token();
  switch (command) {
    case SessionCommand::viewControl:
      engine_->setViewOnly(!engine_->viewOnly());
      break;
    case SessionCommand::screen:
      spawn(pickScreen(alive), "screen menu failed: ");
      break;
    case SessionCommand::quality:
      spawn(pickQuality(alive), "quality menu failed: ");
      break;
    case SessionCommand::files:
      // With the floating control, files open in a dialog and panel_ stays as it was.
      if (context_->floatingSessionTools()) {
        spawn(openFilesDialog(alive), "files dialog failed: ");
        break;
      }
      // panel_ holds one value, so files and chat exclude each other: with chat open this replaces
      // it by files, and a second files command goes back to none.
      panel_ = panel_ == SessionPanel::files ? SessionPanel::none : SessionPanel::files;
      refresh();
      break;
    case SessionCommand::chat:
      if (context_->floatingSessionTools()) {
        floatingChatOpen_ = !floatingChatOpen_;
        // Only opening the chat marks it read; the closing half of the toggle must not, or
        // messages could lose their unread state unseen.
        if (floatingChatOpen_) engine_->markChatRead();
      } else {
        panel_ = panel_ == SessionPanel::chat ? SessionPanel::none : SessionPanel::chat;
        if (panel_ == SessionPanel::chat) engine_->markChatRead();
      }
      refresh();
      break;
    case SessionCommand::microphone:
      spawn(toggleMedia(false, alive), "microphone failed: ");
      break;
    case SessionCommand::camera:
      spawn(toggleMedia(true, alive), "camera failed: ");
      break;
    case SessionCommand::clipboard:
      engine_->setClipboardSharing(!engine_->clipboardSharing());
      break;
    case SessionCommand::ctrlAltDel:
      engine_->keyCombo("ctrl_alt_del");
      break;
    case SessionCommand::record:
      spawn(toggleRecording(alive), "recording failed: ");
      break;
    case SessionCommand::privacy:
      engine_->setPrivacy(!engine_->privacyOn());
      break;
    case SessionCommand::actions:
      spawn(pickAction(alive), "actions menu failed: ");
      break;
    case SessionCommand::link:
      spawn(linkHost(alive), "link failed: ");
      break;
    case SessionCommand::screenshot:
      engine_->requestScreenshot();
      break;
    case SessionCommand::actualSize:
      // The choice is kept even when there is no remote view to apply it to.
      actualSize_ = !actualSize_;
      if (remoteView_) remoteView_->setActualSize(actualSize_);
      refresh();
      break;
    case SessionCommand::fullscreen:
      toggleFullscreen();
      break;
    case SessionCommand::lock:
      engine_->keyCombo("lock");
      break;
    case SessionCommand::end:
      endSession();
      break;
  }
}

// Entries are built in the order of the engine's screens, so the position chosen in the menu is
// the index given to selectScreen(). Filtering or sorting the entries would break that match.
Task<void> SessionScreen::pickScreen(WeakToken alive) {
  auto* window = shownWindow();
  if (!window) co_return;
  std::vector<std::string> entries;
  const auto screens = engine_->screens();
  for (std::size_t i = 0; i < screens.size(); ++i) entries.push_back(session_texts::screenEntry(l10n(), i, screens[i]));
  auto engine = engine_;
  OnDialogOpen keep = keepDialog();
  // A negative index is raised to 0 before the cast; -1 cast directly to size_t would become a
  // huge position.
  const auto current = static_cast<std::size_t>(std::max<std::int64_t>(engine->screenIndex(), 0));
  auto chosen = co_await showSessionMenu(*window, std::move(entries), keep, current);
  if (!alive.alive() || !chosen) co_return;
  engine->selectScreen(static_cast<std::int64_t>(*chosen));
}

Task<void> SessionScreen::pickQuality(WeakToken alive) {
  auto* window = shownWindow();
  if (!window) co_return;
  // This array gives both the order of the labels and the way back from the chosen position to a
  // mode, so the two cannot drift apart.
  static constexpr QualityMode kModes[] = {QualityMode::fluid, QualityMode::balanced, QualityMode::quality};
  std::vector<std::string> entries;
  for (auto m : kModes) entries.push_back(session_texts::quality(l10n(), m));
  auto engine = engine_;
  OnDialogOpen keep = keepDialog();
  // Stays empty when the engine's mode is not in kModes; the menu then gets no current entry.
  std::optional<std::size_t> current;
  for (std::size_t i = 0; i < std::size(kModes); ++i)
    if (kModes[i] == engine->quality()) current = i;
  auto chosen = co_await showSessionMenu(*window, std::move(entries), keep, current);
  if (!alive.alive() || !chosen) co_return;
  engine->setQuality(kModes[*chosen]);
}

// The flag flips only once a window is found, so a call without one changes neither the flag nor
// the layout.
void SessionScreen::toggleFullscreen() {
  auto* window = shownWindow();
  if (!window) return;
  fullscreen_ = !fullscreen_;
  if (fullscreen_) {
    window->fullscreen();
  } else {
    window->unfullscreen();
  }
  refresh();
}

// The tools are taken by value and live in the coroutine's frame, so the chosen position still
// refers to the list the menu was built from, even if the toolbar has changed during the wait.
Task<void> SessionScreen::pickOverflow(WeakToken alive, std::vector<SessionTool> tools) {
  auto* window = shownWindow();
  if (!window || tools.empty()) co_return;
  std::vector<std::string> entries;
  for (const auto& t : tools) entries.push_back(t.label);
  OnDialogOpen keep = keepDialog();
  auto chosen = co_await showSessionMenu(*window, std::move(entries), keep);
  if (!alive.alive() || !chosen) co_return;
  run(tools[*chosen].command);
}

Task<void> SessionScreen::pickAction(WeakToken alive) {
  auto* window = shownWindow();
  if (!window) co_return;
  // Kept for the whole coroutine: the choice indexes this list, and the reference taken to the
  // chosen action must stay valid through the confirmation as well.
  const auto actions = session_texts::actions(l10n(), engine_->remotePlatform());
  std::vector<std::string> entries;
  for (const auto& a : actions) entries.push_back(a.label);
  auto engine = engine_;
  OnDialogOpen keep = keepDialog();
  auto chosen = co_await showSessionMenu(*window, std::move(entries), keep);
  if (!alive.alive() || !chosen) co_return;
  const auto& action = actions[*chosen];
  // An empty title means no question: "lock" is sent at once, while "reboot" and "shutdown" are
  // sent only after a yes.
  if (!action.confirmTitle.empty()) {
    // Looked up again because the earlier pointer dates from before the menu's wait, and the
    // screen may have no window by now.
    window = shownWindow();
    if (!window) co_return;
    const bool sure = co_await showConfirmDialog(*window, l10n(), action.confirmTitle,
                                                 l10n()[k::sessionConfirmPowerBody], action.label, keepDialog());
    if (!alive.alive() || !sure) co_return;
  }
  engine->keyCombo(action.key);
}

// The engine answers with an error code or nothing. The on or off text is read from the engine
// after the toggle, so it names the new state, not the requested one.
Task<void> SessionScreen::toggleMedia(bool camera, WeakToken alive) {
  auto engine = engine_;
  std::optional<std::string> error;
  if (camera) {
    error = co_await engine->toggleCamera();
  } else {
    error = co_await engine->toggleMicrophone();
  }
  if (!alive.alive()) co_return;
  const auto& t = l10n();
  if (error) {
    snack(session_texts::mediaError(t, camera, *error));
  } else if (camera) {
    snack(t[engine->cameraOn() ? k::sessionCameraOn : k::sessionCameraOff]);
  } else {
    snack(t[engine->micOn() ? k::sessionMicOn : k::sessionMicOff]);
  }
}

// The name is the wall clock in milliseconds: at 1700000000123, ".png" gives
// "<outputDir_>/vexel-1700000000123.png".
std::string SessionScreen::outputPath(const std::string& extension) const {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return outputDir_ + "/vexel-" + std::to_string(ms) + extension;
}

Task<void> SessionScreen::toggleRecording(WeakToken alive) {
  auto engine = engine_;
  // Read before the toggle, which changes it; afterwards a stop could not be told from a start.
  const bool stopping = engine->recording();
  std::optional<std::string> error = co_await engine->toggleRecording(outputPath(".mp4"));
  if (!alive.alive()) co_return;
  if (error) {
    snack(recording_texts::startFailed(l10n(), *error));
  } else if (stopping && !engine->recordedFiles().empty()) {
    // The emptiness test guards back(), which is undefined on an empty list. A start that succeeds
    // shows no snack here.
    snack(l10n()[k::recordingSaved] + engine->recordedFiles().back());
  }
}

Task<void> SessionScreen::linkHost(WeakToken alive) {
  auto engine = engine_;
  auto context = context_;
  bool linked = false;
  // There are three outcomes: an exception is the account service's error, false is the host's
  // refusal, true is a link made. Each has its own text.
  try {
    linked = co_await context->linkHostToAccount(engine);
  } catch (...) {
    // The account service's refusal in the user's language, never its text.
    if (alive.alive()) snack(accountErrorText(std::current_exception(), l10n()));
    co_return;
  }
  if (!alive.alive()) co_return;
  snack(l10n()[linked ? k::sessionLinked : k::sessionLinkRefused]);
  refresh();
}

Task<void> SessionScreen::saveScreenshot(Bytes png, WeakToken alive) {
  // Built here, on the main thread, so that the blocking job never reads outputDir_.
  const std::string path = outputPath(".png");
  // Captures the path and the bytes by value and not the screen, so the write can finish after the
  // screen is gone.
  std::function<void()> write = [path, png = std::move(png)] {
    GError* error = nullptr;
    gchar* dir = g_path_get_dirname(path.c_str());
    // The mode applies only to directories created here, which only the user can enter. The result
    // is not tested: if the directory is missing, the write below fails and reports it.
    g_mkdir_with_parents(dir, 0700);
    g_free(dir);
    if (!g_file_set_contents(path.c_str(), reinterpret_cast<const char*>(png.data()), static_cast<gssize>(png.size()),
                             &error)) {
      // The message is copied before the GError that owns it is freed.
      std::string message = error ? error->message : "write failed";
      if (error) g_error_free(error);
      throw std::runtime_error(message);
    }
  };
  std::optional<std::string> failure;
  try {
    co_await runBlocking(std::move(write));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // A screen closed meanwhile loses only the snack; the write has already run.
  if (!alive.alive()) co_return;
  const auto& t = l10n();
  snack(failure ? t[k::sessionErrorPrefix] + *failure : t[k::sessionToolScreenshot] + ": " + path);
}

void SessionScreen::onEngineEvent(SessionEvent event) {
  const auto& t = l10n();
  switch (event) {
    case SessionEvent::clipboard:
      snack(t[k::sessionClipboardSynced]);
      break;
    case SessionEvent::linkedHost:
      snack(t[k::sessionLinked]);
      // Of these events only this one also refreshes the screen; the others just show a text.
      refresh();
      break;
    case SessionEvent::linkRefused:
      snack(t[k::sessionLinkRefused]);
      break;
    case SessionEvent::transferDone:
      snack(t[k::sessionTransfers] + ": " + t[k::sessionTransferDone]);
      break;
    case SessionEvent::recordingFailed:
      snack(recording_texts::stopped(t, engine_->recordingFailure().value_or("")));
      break;
    // Listed by name instead of under a default, so that a compiler's switch warning can point out
    // an enumerator added later.
    case SessionEvent::linkTokenSent:
    case SessionEvent::linkedByPeer:
    case SessionEvent::recordingOn:
    case SessionEvent::recordingOff:
      break;  // a host's events; this screen is the client's
  }
}

void SessionScreen::onFirstConnected() {
  spawn(showFingerprint(lifetime_.token()), "fingerprint dialog failed: ");
  if (engine_->controlDenied()) snack(l10n()[k::sessionControlDenied]);
}

Task<void> SessionScreen::showFingerprint(WeakToken alive) {
  auto* window = shownWindow();
  if (!window) co_return;
  auto keep = keepDialog();
  // The handle is kept twice: with the screen's other dialogs, and in fingerprintDialog_ so that
  // this one can be closed on its own. The second write goes through this, hence the token test in
  // the callback.
  OnDialogOpen onOpen = [this, alive, keep](const VxDialogHandle& handle) {
    keep(handle);
    if (alive.alive()) fingerprintDialog_ = handle;
  };
  co_await showFingerprintDialog(*window, l10n(), engine_->fingerprint(), std::move(onOpen));
}

}  // namespace vx
