// SPDX-License-Identifier: GPL-3.0-or-later
// SessionScreen: construction, following the engine, the phase content, its
// overlays, the side panel and leaving. The commands are in
// session_screen_commands.cc.
#include "app/ui/session/session_screen.h"

#include <gtkmm/window.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/files/file_transfer_service.h"
#include "app/services/session/session_engine.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/session/chat_panel.h"
#include "app/ui/session/files_panel.h"
#include "app/ui/session/session_texts.h"
#include "app/ui/session/stats_overlay.h"
#include "base/log.h"
#include "base/scheduler.h"

namespace vx {

namespace k = L10nKey;

namespace {

constexpr int kPanelWidth = 320;
constexpr int kNarrowPanelWidth = 280;
// Widths below this count as narrow: 899 gives the panel 280 units and the short end label, 900
// gives it 320 and the full one.
constexpr int kNarrowWindow = 900;

// Reconnecting counts as live, so a dropped link keeps the remote view and its overlays in place
// and only adds a notice.
bool live(SessionPhase p) { return p == SessionPhase::connected || p == SessionPhase::reconnecting; }

// Whatever is neither final nor live shows as connecting, so a phase added later lands there
// unless it is handled above.
SessionScreen::Content contentOf(SessionPhase p) {
  if (isFinal(p)) return SessionScreen::Content::final;
  if (live(p)) return SessionScreen::Content::live;
  return SessionScreen::Content::connecting;
}

// Documents stands in when there is no downloads folder; if both are empty, so is the result.
std::string defaultOutputDirectory() {
  auto dirs = FileTransferService::Directories::fromUser();
  return dirs.downloads.empty() ? dirs.documents : dirs.downloads;
}

}  // namespace

// The factories hold locale by reference, so it must outlive the parts. They read its texts when
// called, not here, so a panel is made in the language of that moment. SessionPanel::none gives
// null, which callers have to check for.
SessionScreenParts SessionScreenParts::standard(LocaleState& locale) {
  SessionScreenParts parts;
  parts.panel = [&locale](SessionPanel which, std::shared_ptr<SessionEngine> engine) -> std::unique_ptr<Gtk::Widget> {
    const L10n& l10n = locale.l10n();
    switch (which) {
      case SessionPanel::files:
        return std::make_unique<FilesPanel>(std::move(engine), l10n, FilesPanel::nativePicker(l10n));
      case SessionPanel::chat:
        return std::make_unique<ChatPanel>(std::move(engine), l10n);
      case SessionPanel::none:
        break;
    }
    return nullptr;
  };
  parts.statsOverlay = [&locale](std::shared_ptr<SessionEngine> engine) {
    return std::make_unique<StatsOverlay>(std::move(engine), locale.l10n());
  };
  return parts;
}

SessionScreen::SessionScreen(std::shared_ptr<SessionEngine> engine, std::shared_ptr<SessionScreenContext> context,
                             LocaleState& locale, std::function<void()> leave, SessionScreenParts parts)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      engine_(std::move(engine)),
      context_(std::move(context)),
      locale_(locale),
      leave_(std::move(leave)),
      parts_(std::move(parts)),
      outputDir_(defaultOutputDirectory()),
      toolbar_([this](SessionCommand c) { run(c); }, [this] { endSession(); },
               [this](std::vector<SessionTool> tools) {
                 spawn(pickOverflow(lifetime_.token(), std::move(tools)), "more menu failed: ");
               }) {
  set_name("vx-session-screen");
  get_style_context()->add_class("vx-session-screen");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
  pack_start(toolbar_, Gtk::PACK_SHRINK);
  body_.set_hexpand(true);
  body_.set_vexpand(true);
  pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
  show_all();

  auto alive = lifetime_.token();
  engineChanges_ = engine_->observe([this] { refresh(); });
  events_ = engine_->events().listen([this](SessionEvent event) { onEngineEvent(event); });
  screenshots_ = engine_->screenshots().listen(
      [this, alive](const Bytes& png) { spawn(saveScreenshot(png, alive), "screenshot failed: "); });
  contextChanges_ = context_->observe([this] { refresh(); });
  localeChanges_ = locale_.observe([this] { refresh(); });
  refresh();
}

SessionScreen::~SessionScreen() {
  lifetime_.end();
  for (const auto& d : dialogs_) d.close(kVxDialogDismissed);
  engineChanges_.cancel();
  events_.cancel();
  screenshots_.cancel();
  contextChanges_.cancel();
  localeChanges_.cancel();
  floating_.reset();
  floatingChat_.reset();
  // The remote view releases any button still held while the engine lives.
  remoteView_.reset();
  viewScroller_.reset();
  // A session that goes leaves the window as it found it.
  if (fullscreen_)
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unfullscreen();
}

SessionFacts SessionScreen::facts() const {
  const auto& e = *engine_;
  SessionFacts f;
  f.rights = e.rights();
  f.viewOnly = e.viewOnly();
  f.canControl = e.canControl();
  f.screenCount = e.screens().size();
  f.screenIndex = e.screenIndex();
  f.quality = e.quality();
  f.unreadChat = e.unreadChat();
  f.micOn = e.micOn();
  f.cameraOn = e.cameraOn();
  f.recording = e.recording();
  f.privacyOn = e.privacyOn();
  f.privacyOffered = e.remotePrivacyScreen();
  f.clipboardSharing = e.clipboardSharing();
  f.loggedIn = context_->loggedIn();
  f.peerTrusted = e.remotePeer() && context_->trustedDevice(e.remotePeer()->vxId);
  f.panel = panel_;
  f.floatingChatOpen = floatingChatOpen_;
  f.actualSize = actualSize_;
  f.fullscreen = fullscreen_;
  return f;
}

void SessionScreen::refresh() {
  if (leaving_) return;
  const SessionPhase phase = engine_->phase();
  if (phase == SessionPhase::connected && !connectedSeen_) {
    connectedSeen_ = true;
    auto alive = lifetime_.token();
    currentScheduler()->post([this, alive] {
      if (alive.alive()) onFirstConnected();
    });
  }
  if (floatingChatOpen_ && engine_->unreadChat() > 0) engine_->markChatRead();

  const auto& t = l10n();
  const bool connected = phase == SessionPhase::connected;
  toolbar_.setStatus(connected,
                     phase == SessionPhase::reconnecting
                         ? t[k::sessionReconnecting]
                         : session_texts::statusChip(t, connected, engine_->stats().transport, engine_->stats().rttMs));
  if (context_->floatingSessionTools()) {
    toolbar_.setTitle(session_texts::title(engine_->remotePeer()));
  } else {
    toolbar_.setTools(session_tools::toolbar(t, facts()));
  }
  toolbar_.setEndLabel(t[narrow_ ? k::sessionEndShort : k::endSession]);
  toolbar_.setMoreLabel(t[k::sessionToolMore]);

  if (isFinal(phase) && fingerprintDialog_) {
    fingerprintDialog_->close(kVxDialogDismissed);
    fingerprintDialog_.reset();
  }
  const Content kind = contentOf(phase);
  if (!contentShown_ || kind != content_ || contentLocale_ != locale_.locale()) showContent(kind);
  if (content_ == Content::connecting && connecting_) {
    connecting_->setText(
        t[phase == SessionPhase::waitingAcceptance ? k::sessionWaitingAcceptance : k::sessionConnecting]);
  }
  if (content_ == Content::live) updateLive();
  updateFloating();
  updatePanel();
}

void SessionScreen::showContent(Content kind) {
  const auto& t = l10n();
  const bool keepLive = kind == Content::live && content_ == Content::live && live_;
  if (connecting_) body_.remove(*connecting_);
  if (final_) body_.remove(*final_);
  connecting_.reset();
  final_.reset();
  if (!keepLive && live_) {
    floating_.reset();
    floatingChat_.reset();
    body_.remove(*live_);
    notice_.reset();
    recordingBadge_.reset();
    statsOverlay_.reset();
    remoteView_.reset();
    viewScroller_.reset();
    live_.reset();
  }
  content_ = kind;
  contentShown_ = true;
  contentLocale_ = locale_.locale();
  switch (kind) {
    case Content::connecting:
      connecting_ = std::make_unique<SessionConnectingView>(t[k::sessionCancel], [this] { endSession(); });
      body_.pack_start(*connecting_, Gtk::PACK_EXPAND_WIDGET);
      break;
    case Content::live:
      if (!live_) {
        live_ = std::make_unique<Gtk::Overlay>();
        live_->set_hexpand(true);
        live_->set_vexpand(true);
        remoteView_ = std::make_unique<RemoteView>(engine_);
        remoteView_->setActualSize(actualSize_);
        viewScroller_ = std::make_unique<Gtk::ScrolledWindow>();
        viewScroller_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        viewScroller_->add(*remoteView_);
        live_->add(*viewScroller_);
        body_.pack_start(*live_, Gtk::PACK_EXPAND_WIDGET);
        live_->show_all();
      }
      // Texts of the overlays follow the language: made again below.
      notice_.reset();
      recordingBadge_.reset();
      break;
    case Content::final: {
      const bool failed = engine_->phase() == SessionPhase::failed;
      std::optional<std::string> with;
      if (engine_->startedAt()) {
        with =
            session_texts::sessionWith(t, engine_->remotePeer() ? engine_->remotePeer()->vxId : "", engine_->elapsed());
      }
      final_ = std::make_unique<SessionFinalView>(
          failed, session_texts::errorText(t, engine_->reason(), engine_->errorCode(), engine_->retryAfter()),
          std::move(with), t[k::close], [this] { closeSession(); });
      body_.pack_start(*final_, Gtk::PACK_EXPAND_WIDGET);
      break;
    }
  }
}

void SessionScreen::updateLive() {
  const auto& t = l10n();
  // Top centre: the reconnecting notice, else control unavailable.
  std::optional<std::string> notice;
  if (engine_->phase() == SessionPhase::reconnecting) {
    notice = t[k::sessionReconnectingNotice];
  } else if (engine_->controlUnavailable()) {
    notice = t[k::sessionControlUnavailable];
  }
  if (!notice) {
    if (notice_) live_->Gtk::Container::remove(*notice_);
    notice_.reset();
  } else if (!notice_ || notice_->get_text() != *notice) {
    if (notice_) live_->Gtk::Container::remove(*notice_);
    notice_ = std::make_unique<VxBadge>(*notice, VxBadgeTone::warn);
    notice_->set_halign(Gtk::ALIGN_CENTER);
    notice_->set_valign(Gtk::ALIGN_START);
    notice_->set_margin_top(12);
    notice_->set_line_wrap(true);
    notice_->set_max_width_chars(70);
    live_->add_overlay(*notice_);
    live_->set_overlay_pass_through(*notice_, true);
    notice_->show();
  }
  // Top left: recording.
  if (engine_->recording() && !recordingBadge_) {
    recordingBadge_ = std::make_unique<VxBadge>(t[k::sessionRecordingBadge], VxBadgeTone::warn);
    recordingBadge_->set_halign(Gtk::ALIGN_START);
    recordingBadge_->set_valign(Gtk::ALIGN_START);
    recordingBadge_->set_margin_top(10);
    recordingBadge_->set_margin_start(10);
    live_->add_overlay(*recordingBadge_);
    live_->set_overlay_pass_through(*recordingBadge_, true);
    recordingBadge_->show();
  } else if (!engine_->recording() && recordingBadge_) {
    live_->Gtk::Container::remove(*recordingBadge_);
    recordingBadge_.reset();
  }
  // Top right: the statistics overlay.
  const bool stats = context_->showSessionStats() && parts_.statsOverlay;
  if (stats && !statsOverlay_) {
    statsOverlay_ = parts_.statsOverlay(engine_);
    if (statsOverlay_) {
      statsOverlay_->set_halign(Gtk::ALIGN_END);
      statsOverlay_->set_valign(Gtk::ALIGN_START);
      statsOverlay_->set_margin_top(10);
      statsOverlay_->set_margin_end(10);
      live_->add_overlay(*statsOverlay_);
      live_->set_overlay_pass_through(*statsOverlay_, true);
      statsOverlay_->show();
    }
  } else if (!stats && statsOverlay_) {
    live_->Gtk::Container::remove(*statsOverlay_);
    statsOverlay_.reset();
  }
}

void SessionScreen::updatePanel() {
  // The floating control never has a side panel.
  SessionPanel wanted = context_->floatingSessionTools() ? SessionPanel::none : panel_;
  // Without a factory no panel can be made, so the request is treated as none.
  if (wanted != SessionPanel::none && !parts_.panel) wanted = SessionPanel::none;
  const int width = narrow_ ? kNarrowPanelWidth : kPanelWidth;
  // The same panel keeps its widget, and with it what the user has typed or scrolled; only its
  // width follows the window.
  if (wanted == panelShown_) {
    if (panelWidget_) panelWidget_->set_size_request(width, -1);
    return;
  }
  if (panelWidget_) body_.remove(*panelWidget_);
  panelWidget_.reset();
  // Recorded before the factory runs. If that returns null, the panel is not asked for again until
  // a different one is wanted, unlike the statistics overlay.
  panelShown_ = wanted;
  if (wanted == SessionPanel::none) return;
  panelWidget_ = parts_.panel(wanted, engine_);
  if (!panelWidget_) return;
  panelWidget_->get_style_context()->add_class("vx-session-panel");
  panelWidget_->set_size_request(width, -1);
  panelWidget_->set_vexpand(true);
  // Set, not left to its children: a child that expands (the chat's entry, a
  // transfer's texts) would make the box share the spare width between the
  // panel and the remote screen, leaving the screen small and the panel
  // adrift in the middle.
  panelWidget_->set_hexpand(false);
  // Packed from the end, so the panel stays behind the content even when showContent() later packs
  // new content from the start.
  body_.pack_end(*panelWidget_, Gtk::PACK_SHRINK);
  panelWidget_->show();
}

// Keeps the floating control only while the setting is on and live content is shown, and otherwise
// drops it together with its chat. The chat widget is owned here and merely lent to the control.
void SessionScreen::updateFloating() {
  const bool wanted = context_->floatingSessionTools() && content_ == Content::live && live_;
  if (!wanted) {
    floating_.reset();
    floatingChat_.reset();
    return;
  }
  if (!floating_) {
    auto alive = lifetime_.token();
    // The dock position is kept by the screen, so a control that is dropped and made again starts
    // where the last one was left.
    floating_ = std::make_unique<FloatingSessionControl>(*live_, dockPosition_, [this, alive](DockPosition p) {
      if (alive.alive()) dockPosition_ = p;
    });
  }
  // The chat beside the control while it is open.
  if (floatingChatOpen_ && !floatingChat_ && parts_.panel) floatingChat_ = parts_.panel(SessionPanel::chat, engine_);
  // A closing chat goes once the control has let go of it, below.
  std::unique_ptr<Gtk::Widget> closingChat;
  // The move leaves floatingChat_ null, so update() below is given no chat. The old widget is
  // destroyed when this function returns.
  if (!floatingChatOpen_ && floatingChat_) closingChat = std::move(floatingChat_);
  std::vector<FloatingSessionControl::Action> actions;
  for (const auto& tool : session_tools::floating(l10n(), facts())) {
    // Copied, because tool refers into a list that ends with the loop, while the action runs
    // later.
    const SessionCommand c = tool.command;
    auto alive = lifetime_.token();
    actions.push_back({tool.icon, tool.label,
                       [this, c, alive] {
                         // Commands may rebuild the strip that runs them: next turn.
                         currentScheduler()->post([this, c, alive] {
                           if (alive.alive()) run(c);
                         });
                       },
                       tool.active, tool.danger, tool.live, tool.badge});
  }
  floating_->update(std::move(actions), engine_->phase() == SessionPhase::connected, engine_->stats().rttMs,
                    floatingChat_.get());
}

// The builder holds its own copies of the engine and the factory instead of this, so it does not
// depend on the screen's members. The one link back is keep, which checks the screen's token
// itself.
Task<void> SessionScreen::openFilesDialog(WeakToken alive) {
  auto* window = shownWindow();
  if (!window || !parts_.panel) co_return;
  auto engine = engine_;
  auto makePanel = parts_.panel;
  // Leaves 48 units of the window free in each direction: a 1280 by 800 window gets the full 520
  // by 560, one of 500 by 400 gets 452 by 352. Below 48 the size stops at 0 instead of going
  // negative.
  const int width = std::min(520, std::max(0, window->get_allocated_width() - 48));
  const int height = std::min(560, std::max(0, window->get_allocated_height() - 48));
  auto keep = keepDialog();
  VxDialogBuilder build = [engine, makePanel, width, height,
                           keep](const VxDialogHandle& handle) -> std::unique_ptr<Gtk::Widget> {
    keep(handle);
    auto panel = makePanel(SessionPanel::files, engine);
    if (!panel) return nullptr;
    auto card = std::make_unique<Gtk::Box>();
    card->get_style_context()->add_class("vx-files-dialog");
    card->set_size_request(width, height);
    // manage() with release() passes the panel to the card, which destroys it along with itself.
    card->pack_start(*Gtk::manage(panel.release()), Gtk::PACK_EXPAND_WIDGET);
    card->show_all();
    return card;
  };
  co_await showVxDialog(*window, std::move(build));
}

// Gives null unless the screen is visible inside a real window. For a widget outside any window,
// GTK returns its topmost ancestor, hence the test that it is a toplevel.
Gtk::Window* SessionScreen::shownWindow() {
  if (!get_mapped()) return nullptr;
  auto* top = get_toplevel();
  if (!top || !top->get_is_toplevel()) return nullptr;
  return dynamic_cast<Gtk::Window*>(top);
}

std::function<void(const VxDialogHandle&)> SessionScreen::keepDialog() {
  return [this, alive = lifetime_.token()](const VxDialogHandle& handle) {
    if (!alive.alive()) return;
    // Closed handles are dropped at each opening, so the list stays short and the destructor
    // closes the ones still open.
    std::erase_if(dialogs_, [](const VxDialogHandle& d) { return !d.open(); });
    dialogs_.push_back(handle);
  };
}

void SessionScreen::snack(const std::string& text) {
  // With no window to show it in, the text is dropped.
  if (auto* window = shownWindow()) showVxSnack(*window, text);
}

// A live session is ended through the engine before the screen goes; in any other phase the screen
// is simply closed.
void SessionScreen::navigateBack() {
  if (live(engine_->phase())) {
    endSession();
  } else {
    closeSession();
  }
}

void SessionScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // The window's width decides, not the screen's own, which is only the fallback when there is no
  // window.
  const bool narrow = (window ? window->get_allocated_width() : allocation.get_width()) < kNarrowWindow;
  if (narrow == narrow_) return;
  // Stored before the refresh is posted, so further allocations on the same side of the limit do
  // not post again.
  narrow_ = narrow;
  // Widgets cannot change while GTK lays them out: next turn.
  auto alive = lifetime_.token();
  currentScheduler()->post([this, alive] {
    if (alive.alive()) refresh();
  });
}

bool SessionScreen::on_key_press_event(GdkEventKey* event) {
  if (Gtk::Box::on_key_press_event(event)) return true;
  // Alt+Left, the desktop's "back", when the remote view did not take it.
  if (event->keyval == GDK_KEY_Left && (event->state & GDK_MOD1_MASK)) {
    navigateBack();
    return true;
  }
  // F11: full screen (the remote view leaves it).
  if (event->keyval == GDK_KEY_F11) {
    toggleFullscreen();
    return true;
  }
  return false;
}

bool SessionScreen::on_button_press_event(GdkEventButton* event) {
  // The mouse's back button outside the remote view.
  if (event->button == 8) {
    navigateBack();
    return true;
  }
  return Gtk::Box::on_button_press_event(event);
}

void SessionScreen::endSession() {
  if (leaving_) return;
  spawn(endThenLeave(lifetime_.token()), "session end failed: ");
}

Task<void> SessionScreen::endThenLeave(WeakToken alive) {
  // The local copy keeps the engine alive through the wait even if the screen is destroyed
  // meanwhile. After the wait no member may be touched until the token has been checked.
  auto engine = engine_;
  co_await engine->end("ended_by_client");
  if (!alive.alive()) co_return;
  closeSession();
}

// Runs once: leaving_ turns later calls away and also stops refresh(). leave_() stays the last
// step because the owner may destroy this screen in it, so nothing after it may use a member.
void SessionScreen::closeSession() {
  if (leaving_) return;
  leaving_ = true;
  context_->removeSession(engine_);
  if (leave_) leave_();
}

}  // namespace vx
