// SPDX-License-Identifier: GPL-3.0-or-later
// SessionScreen: the full-window screen of one outgoing session. It follows
// the engine and shows, by phase, the connecting panel (with Cancel), the
// live remote view with its overlays (reconnecting or control unavailable,
// recording, statistics), or the final panel with the reason in words and
// Close. Above it the toolbar carries the status chip, the session's tools
// (or only its title while the floating control carries them) and End;
// beside it the files or chat panel. It shows the security fingerprint once
// connected, reports every command's outcome as a snack, saves the
// screenshots the host sends, and leaves through End, Close or a back
// request. The panels, the statistics overlay and the floating control are
// made by the given parts, so that this class stays the screen's frame.
// Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/l10n/locale_state.h"
#include "app/services/crypto/crypto_primitives.h"
#include "app/services/desktop/dock_position.h"
#include "app/services/session/session_event.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/session/floating_session_control.h"
#include "app/ui/session/remote_view.h"
#include "app/ui/session/session_phase_views.h"
#include "app/ui/session/session_screen_context.h"
#include "app/ui/session/session_toolbar.h"
#include "app/ui/session/session_tools.h"
#include "base/lifetime.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx {

class SessionEngine;

// What the screen shows beside its frame; each may be empty.
struct SessionScreenParts {
  // The files or chat panel (beside the view, in the files dialog or
  // beside the floating control).
  std::function<std::unique_ptr<Gtk::Widget>(SessionPanel, std::shared_ptr<SessionEngine>)> panel;
  // The statistics overlay, shown while the setting asks for it.
  std::function<std::unique_ptr<Gtk::Widget>(std::shared_ptr<SessionEngine>)> statsOverlay;

  // The product's parts: FilesPanel with the toolkit's file chooser,
  // ChatPanel and StatsOverlay, in the language of the moment.
  static SessionScreenParts standard(LocaleState& locale);
};

class SessionScreen : public Gtk::Box {
 public:
  enum class Content { connecting, live, final };
  static constexpr const char* kBackground = "#0F1829";

  SessionScreen(std::shared_ptr<SessionEngine> engine, std::shared_ptr<SessionScreenContext> context,
                LocaleState& locale, std::function<void()> leave, SessionScreenParts parts = {});
  ~SessionScreen() override;

  // The platform's back request: ends a live session, closes any other.
  void navigateBack();
  // Runs a command as its tool would.
  void run(SessionCommand command);

  const std::shared_ptr<SessionEngine>& engine() const { return engine_; }
  Content content() const { return content_; }
  SessionPanel panel() const { return panel_; }
  SessionToolbar& toolbar() { return toolbar_; }
  RemoteView* remoteView() { return remoteView_.get(); }
  SessionConnectingView* connectingView() { return connecting_.get(); }
  SessionFinalView* finalView() { return final_.get(); }
  // The overlay badges currently shown (top centre, top left).
  const VxBadge* noticeBadge() const { return notice_.get(); }
  Gtk::Widget* sidePanel() { return panelWidget_.get(); }
  // The folder screenshots and recordings go to (the user's downloads,
  // the documents when there is none); tests point it elsewhere.
  void setOutputDirectory(std::string dir) { outputDir_ = std::move(dir); }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_button_press_event(GdkEventButton* event) override;

 private:
  void refresh();
  void showContent(Content kind);
  void updateLive();
  void updatePanel();
  void updateFloating();
  Task<void> openFilesDialog(WeakToken alive);
  SessionFacts facts() const;
  void onEngineEvent(SessionEvent event);
  void onFirstConnected();
  void snack(const std::string& text);
  Gtk::Window* shownWindow();
  const L10n& l10n() const { return locale_.l10n(); }
  std::string outputPath(const std::string& extension) const;
  // Keeps the handle of a dialog opened by this screen.
  std::function<void(const VxDialogHandle&)> keepDialog();

  void endSession();
  void closeSession();
  Task<void> endThenLeave(WeakToken alive);
  Task<void> pickScreen(WeakToken alive);
  Task<void> pickQuality(WeakToken alive);
  Task<void> pickAction(WeakToken alive);
  void toggleFullscreen();
  // The More menu: the tools the toolbar had no room for.
  Task<void> pickOverflow(WeakToken alive, std::vector<SessionTool> tools);
  Task<void> toggleMedia(bool camera, WeakToken alive);
  Task<void> toggleRecording(WeakToken alive);
  Task<void> linkHost(WeakToken alive);
  Task<void> saveScreenshot(Bytes png, WeakToken alive);
  Task<void> showFingerprint(WeakToken alive);

  std::shared_ptr<SessionEngine> engine_;
  std::shared_ptr<SessionScreenContext> context_;
  LocaleState& locale_;
  std::function<void()> leave_;
  SessionScreenParts parts_;
  std::string outputDir_;

  // Transient view state.
  SessionPanel panel_ = SessionPanel::none;
  bool floatingChatOpen_ = false;
  std::optional<DockPosition> dockPosition_;
  bool connectedSeen_ = false;
  bool leaving_ = false;
  bool narrow_ = false;  // the window is narrower than 900
  bool actualSize_ = false;
  bool fullscreen_ = false;

  SessionToolbar toolbar_;
  Gtk::Box body_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Content content_ = Content::connecting;
  bool contentShown_ = false;
  std::string contentLocale_;
  std::unique_ptr<SessionConnectingView> connecting_;
  std::unique_ptr<SessionFinalView> final_;
  std::unique_ptr<Gtk::Overlay> live_;
  // Scrolls the view at actual size; holds it (declared before it, so the
  // view goes first).
  std::unique_ptr<Gtk::ScrolledWindow> viewScroller_;
  std::unique_ptr<RemoteView> remoteView_;
  std::unique_ptr<VxBadge> notice_;
  std::unique_ptr<VxBadge> recordingBadge_;
  std::unique_ptr<Gtk::Widget> statsOverlay_;
  std::unique_ptr<Gtk::Widget> panelWidget_;
  std::unique_ptr<FloatingSessionControl> floating_;
  std::unique_ptr<Gtk::Widget> floatingChat_;
  SessionPanel panelShown_ = SessionPanel::none;

  // Dialogs and sheets this screen opened: closed when it goes away; the
  // fingerprint also when the session ends.
  std::vector<VxDialogHandle> dialogs_;
  std::optional<VxDialogHandle> fingerprintDialog_;

  Subscription engineChanges_;
  Subscription events_;
  Subscription screenshots_;
  Subscription contextChanges_;
  Subscription localeChanges_;
  Lifetime lifetime_;
};

}  // namespace vx
