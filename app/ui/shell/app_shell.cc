// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/app_shell.h"

#include <algorithm>

#include "app/l10n/l10n_keys.h"
#include "app/services/desktop/host_window_mode.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_overlay_host.h"
#include "app/ui/contacts/contacts_screen.h"
#include "app/ui/history/history_screen.h"
#include "app/ui/home/home_screen.h"
#include "app/ui/permissions/permissions_wizard.h"
#include "app/ui/settings/settings_screen.h"
#include "app/ui/shell/basic_shell_screens.h"
#include "app/ui/shell/controller_history_source.h"
#include "app/ui/shell/shell_sessions.h"
#include "app/ui/shell/shell_style.h"
#include "app/ui/tray/tray_service.h"
#include "base/scheduler.h"

namespace vx {

namespace {

constexpr const char* kMainChild = "main";
constexpr unsigned kPageTransitionMs = 220;

// Gives the sessions' addresses in list order, for comparing with the last drawn set. The same
// sessions in another order count as a change. The raw pointers keep no session alive and are only
// compared, not followed.
std::vector<const SessionEngine*> keysOf(const std::vector<std::shared_ptr<SessionEngine>>& sessions) {
  std::vector<const SessionEngine*> keys;
  for (const auto& s : sessions) keys.push_back(s.get());
  return keys;
}

}  // namespace

// The initializers read controller_ and screens_ rather than the parameters, which have been moved
// from by then. This relies on the declaration order in the class: requestLoop_ and deepLinks_
// take *screens_ and must come after it.
AppShell::AppShell(std::shared_ptr<AppController> controller, LocaleState& locale, std::shared_ptr<rt::Tray> tray,
                   std::shared_ptr<rt::WindowManager> window, std::shared_ptr<ShellScreens> screens)
    : controller_(std::move(controller)),
      locale_(locale),
      trayFacility_(std::move(tray)),
      window_(std::move(window)),
      screens_(screens ? std::move(screens)
                       : std::make_shared<BasicShellScreens>(
                             controller_, locale_,
                             [this, alive = lifetime_.token()](std::shared_ptr<SessionEngine> e) {
                               // The screens are held by shared_ptr and may outlive the shell, so
                               // the token is checked before this is used.
                               if (alive.alive()) openSession(std::move(e));
                             },
                             [this, alive = lifetime_.token()]() -> Gtk::Window* {
                               return alive.alive() ? shownWindow() : nullptr;
                             })),
      requestLoop_(controller_, *screens_, [this] { return shownWindow(); }),
      deepLinks_(
          controller_, *screens_, [this] { return shownWindow(); },
          [this](std::shared_ptr<SessionEngine> e) { openSession(std::move(e)); }) {
  ShellStyle::install();
  set_name("vx-app-shell");
  get_style_context()->add_class("vx-root");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  set_transition_duration(kPageTransitionMs);
  progress_.set_halign(Gtk::ALIGN_CENTER);
  progress_.set_valign(Gtk::ALIGN_CENTER);
  progress_.set_size_request(32, 32);
  main_.set_hexpand(true);
  main_.set_vexpand(true);
  add(main_, kMainChild);
  // A stack can only bring a visible child to the front, so main_ is shown before anything selects
  // it.
  main_.show();
  controllerChanges_ = controller_->observe([this] { rebuild(); });
  localeChanges_ = locale_.observe([this] {
    // Banners and the mini view carry texts: remake them in the new language.
    hostedShown_.clear();
    // Emptying the remembered keys makes the comparisons in showMini and updateHostedViews fail
    // for any live session, which forces new widgets although the sessions are the same.
    miniSessions_.clear();
    rebuild();
  });
  // Draws the first state without waiting for a notification.
  rebuild();
}

AppShell::~AppShell() {
  // Ended first, so that from here on shownWindow returns null, openSession does nothing and
  // lambdas still queued in the scheduler return early.
  lifetime_.end();
  controllerChanges_.cancel();
  localeChanges_.cancel();
  settingsRequests_.cancel();
  // A destructor cannot await, so the disposal is started as a separate task.
  if (trayService_) spawn(trayService_->dispose(), "tray dispose failed: ");
}

void AppShell::rebuild() {
  {
    const L10n& l10n = locale_.l10n();
    controller_->notifications().setTexts({l10n[L10nKey::notifyIncomingSummary], l10n[L10nKey::notifyIncomingBody],
                                           l10n[L10nKey::accept], l10n[L10nKey::refuse]});
  }
  requestLoop_.onRebuild();
  deepLinks_.onRebuild();
  if (auto* window = shownWindow()) {
    if (auto* host = VxOverlayHost::of(*window)) host->setDismissLabel(locale_.l10n()[L10nKey::dismiss]);
  }
  if (!controller_->ready()) {
    setMode(Mode::progress);
    return;
  }
  dropUnshownEndedSessions();
  ensureTray();
  if (controller_->incoming().hostWindow().active() && !controller_->sessions().liveHostSessions().empty()) {
    showMini();
    return;
  }
  showPages();
}

void AppShell::setMode(Mode mode) {
  // The mode alone is not enough to skip: mode_ starts as progress while main_ is still empty, so
  // the first call must go on and pack the spinner.
  if (mode == mode_ && !main_.get_children().empty()) return;
  // The widgets are owned by members of this class, so removing them from main_ only detaches
  // them.
  for (auto* child : main_.get_children()) main_.remove(*child);
  // mode_ still holds the old mode here. When showPages enters the pages mode it has just built
  // them, and this test leaves those new widgets alone.
  if (mode_ == Mode::pages && mode != Mode::pages) dropPages();
  if (mode != Mode::mini) {
    mini_.reset();
    miniSessions_.clear();
  }
  mode_ = mode;
  progress_.stop();
  switch (mode) {
    case Mode::progress:
      main_.pack_start(progress_, Gtk::PACK_EXPAND_WIDGET);
      progress_.show();
      progress_.start();
      break;
    case Mode::mini:
      if (mini_) main_.pack_start(*mini_, Gtk::PACK_EXPAND_WIDGET);
      break;
    case Mode::pages:
      if (frame_) main_.pack_start(*frame_, Gtk::PACK_EXPAND_WIDGET);
      break;
  }
}

void AppShell::ensureTray() {
  const std::string& locale = controller_->settings().locale;
  // Reached only once the controller is ready. The service is created on the first such rebuild
  // and then kept for the shell's life.
  if (!trayService_) {
    trayService_ = TrayService::create(controller_, trayFacility_, window_);
    trayLanguage_ = locale;
    // Subscribed before the install below is started, so a request made as soon as the tray is up
    // has a listener.
    settingsRequests_ = trayService_->openSettingsRequests().listen([this, alive = lifetime_.token()](const Unit&) {
      if (alive.alive()) selectPage(kSettingsPage);
    });
    spawn(trayService_->install(TrayLabels::forLocale(locale)), "tray install failed: ");
  } else if (trayLanguage_ != locale) {
    // Recorded before the task finishes, so rebuilds that run meanwhile do not start the same
    // relabelling again.
    trayLanguage_ = locale;
    spawn(trayService_->updateLabels(TrayLabels::forLocale(locale)), "tray labels failed: ");
  }
}

void AppShell::showMini() {
  auto live = controller_->sessions().liveHostSessions();
  auto keys = keysOf(live);
  if (mode_ == Mode::mini && keys == miniSessions_ && mini_) return;
  for (auto* child : main_.get_children()) main_.remove(*child);
  mini_ = screens_->hostMiniView(live);
  miniSessions_ = keys;
  if (mode_ == Mode::pages) dropPages();
  mode_ = Mode::mini;
  progress_.stop();
  if (mini_) {
    main_.pack_start(*mini_, Gtk::PACK_EXPAND_WIDGET);
    mini_->show();
  }
  // The window may have become compact while it still held something
  // taller (the pages, the splash); a window never shrinks to its content
  // by itself, and the strip would reach past the screen's bottom edge
  // with its Stop below it.
  if (auto* window = shownWindow()) window->resize(HostWindowMode::kCompactWidth, HostWindowMode::kCompactHeight);
}

void AppShell::showPages() {
  // Pages are built before setMode, because setMode packs frame_ and would leave main_ empty
  // without it.
  if (mode_ != Mode::pages || !frame_) {
    makePages();
    setMode(Mode::pages);
    frame_->show();
  }
  int w = get_allocated_width();
  int h = get_allocated_height();
  // GTK reports 1x1 for a widget that has had no allocation yet. The window's size then stands in
  // for it, so a 1000x700 window is laid out for 1000x700 rather than for 1x1.
  if (w <= 1 || h <= 1) {
    if (auto* window = shownWindow()) window->get_size(w, h);
  }
  // Must precede updateNavigation, which fills whichever bar applyLayout has created.
  applyLayout(ShellLayout::forSize(w, h));
  updateHostedViews();
  updateNavigation();
  fade_->setSelected(selected_);
}

void AppShell::makePages() {
  dropPages();
  // HistoryScreen takes this by reference, so it is made before that page and dropped after it.
  historySource_ = std::make_unique<ControllerHistorySource>(controller_);
  HomeScreen::Actions home;
  home.showConnectSheet = [this](ConnectSheetRequest request) { showConnectSheet(std::move(request)); };
  home.openSession = [this](std::shared_ptr<SessionEngine> e) { openSession(std::move(e)); };
  home.openPermissions = [this] {
    if (auto* window = shownWindow())
      spawn(showPermissionsWizard(*window, controller_, locale_.l10n()), "permissions assistant failed: ");
  };
  // The order of these pushes fixes the page indexes: they must match kHomePage to kSettingsPage
  // and the nav table in updateNavigation.
  pageWidgets_.push_back(std::make_unique<HomeScreen>(controller_, locale_, std::move(home)));
  ContactsScreen::Navigation contactsNavigation;
  contactsNavigation.connect = [this](const Contact& contact) {
    showConnectSheet(ConnectSheetRequest{contact.vxId, contact, std::nullopt, std::nullopt});
  };
  contactsNavigation.openSession = [this](const std::shared_ptr<SessionEngine>& e) { openSession(e); };
  pageWidgets_.push_back(std::make_unique<ContactsScreen>(controller_, locale_, std::move(contactsNavigation)));
  pageWidgets_.push_back(std::make_unique<HistoryScreen>(*historySource_, locale_));
  pageWidgets_.push_back(std::make_unique<SettingsScreen>(controller_, locale_));
  std::vector<Gtk::Widget*> raw;
  for (auto& p : pageWidgets_) {
    p->show();
    raw.push_back(p.get());
  }
  // Starts on selected_, so a page chosen while no pages existed, or before they were dropped, is
  // the one shown.
  fade_ = std::make_unique<VxFadeThrough>(raw, selected_);
  fade_->set_hexpand(true);
  fade_->set_vexpand(true);
  pageOverlay_ = std::make_unique<Gtk::Overlay>();
  pageOverlay_->add(*fade_);
  bannerBox_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content_->get_style_context()->add_class("vx-page");
  content_->pack_start(*bannerBox_, Gtk::PACK_SHRINK);
  content_->pack_start(*pageOverlay_, Gtk::PACK_EXPAND_WIDGET);
  frame_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  frame_->pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
  content_->show_all();
  // The new frame_ has no navigation yet, so the next applyLayout must run even if the size class
  // is unchanged.
  layoutKnown_ = false;
}

void AppShell::dropPages() {
  // Children first, then their containers.
  sidebar_.reset();
  bottomBar_.reset();
  pips_.clear();
  banners_.clear();
  hostedShown_.clear();
  // Built from raw pointers to the pages, so it goes before them.
  fade_.reset();
  pageWidgets_.clear();
  // Only after the pages, since the history page refers to it.
  historySource_.reset();
  pageOverlay_.reset();
  bannerBox_.reset();
  content_.reset();
  frame_.reset();
  layoutKnown_ = false;
}

void AppShell::applyLayout(const ShellLayout& layout) {
  // Most rebuilds end here, which keeps the existing bar. updateNavigation still refreshes its
  // contents afterwards.
  if (layoutKnown_ && layout == layout_) return;
  layout_ = layout;
  layoutKnown_ = true;
  sidebar_.reset();
  bottomBar_.reset();
  if (layout.wide) {
    frame_->set_orientation(Gtk::ORIENTATION_HORIZONTAL);
    sidebar_ = std::make_unique<ShellSidebar>(
        layout.compactSidebar, [this](int i) { selectPage(i); },
        [this](std::shared_ptr<SessionEngine> e) { openSession(std::move(e)); });
    frame_->pack_start(*sidebar_, Gtk::PACK_SHRINK);
    // pack_start appends after content_, so the sidebar has to be moved to position 0 to stand at
    // the left. The bottom bar needs no such move, as last is where it belongs.
    frame_->reorder_child(*sidebar_, 0);
    sidebar_->show();
  } else {
    frame_->set_orientation(Gtk::ORIENTATION_VERTICAL);
    bottomBar_ = std::make_unique<ShellBottomBar>([this](int i) { selectPage(i); });
    frame_->pack_start(*bottomBar_, Gtk::PACK_SHRINK);
    bottomBar_->show();
  }
}

void AppShell::updateHostedViews() {
  auto live = controller_->sessions().liveHostSessions();
  auto keys = keysOf(live);
  // The count matters when hostBanner gave null: with one live session and no banner the keys
  // agree but 0 differs from 1, so the views are made again on the next rebuild.
  if (keys == hostedShown_ && banners_.size() == live.size()) return;
  hostedShown_ = keys;
  pips_.clear();
  banners_.clear();
  for (const auto& engine : live) {
    if (auto banner = screens_->hostBanner(engine)) {
      bannerBox_->pack_start(*banner, Gtk::PACK_SHRINK);
      banner->show();
      banners_.push_back(std::move(banner));
    }
    if (auto pip = screens_->hostCameraPip(engine)) {
      // The picture places itself inside the page area and takes only its
      // own size, so the rest of that area stays usable.
      pageOverlay_->add_overlay(*pip);
      pips_.push_back(std::move(pip));
    }
  }
}

void AppShell::updateNavigation() {
  namespace k = L10nKey;
  const L10n& l10n = locale_.l10n();
  // Position is the page index: entry 0 is kHomePage and entry 3 is kSettingsPage. Reorder it only
  // together with makePages.
  const std::pair<VxIconKind, std::string_view> nav[] = {
      {VxIconKind::home, k::navHome},
      {VxIconKind::book, k::navAddressBook},
      {VxIconKind::clock, k::navHistory},
      {VxIconKind::gear, k::navSettings},
  };
  if (sidebar_) {
    ShellSidebar::Model m;
    for (const auto& [icon, key] : nav) m.pages.push_back({icon, l10n[key]});
    m.selected = selected_;
    m.sessionsHeading = l10n[k::sessionsHeading];
    for (const auto& e : ShellSessions::openOutgoing(*controller_)) {
      m.sessions.push_back({e, ShellSessions::label(*e), e->phase() == SessionPhase::connected});
    }
    m.status = ShellStatus::of(controller_->settings(), controller_->identity().signalingStatus(), l10n);
    m.versionText = l10n[k::versionPrefix] + controller_->identity().appVersion();
    sidebar_->update(m);
  }
  if (bottomBar_) {
    std::vector<ShellBottomBar::Destination> d;
    for (const auto& [icon, key] : nav) d.push_back({icon, l10n[key]});
    bottomBar_->update(d, selected_);
  }
}

void AppShell::selectPage(int index) {
  // Indexes outside 0 to 3 are ignored, so -1 and 4 leave the selection as it was.
  if (index < kHomePage || index > kSettingsPage) return;
  selected_ = index;
  // In the other modes only the choice is stored; makePages applies it later.
  if (mode_ != Mode::pages || !fade_) return;
  fade_->setSelected(index);
  updateNavigation();
}

void AppShell::openSession(std::shared_ptr<SessionEngine> engine) {
  if (!engine || lifetime_.ended()) return;
  // A session has one page: showing it again brings that page forward.
  for (auto it = sessionPages_.begin(); it != sessionPages_.end(); ++it) {
    if (it->engine != engine) continue;
    // The last entry is the page in front. With pages A, B, C, opening A again gives B, C, A, so
    // leaving A returns to C.
    std::rotate(it, it + 1, sessionPages_.end());
    set_visible_child(*sessionPages_.back().widget);
    return;
  }
  // Names the page for the leave callback, which is created before the widget exists. Numbers are
  // not reused, so a second leave from the same page finds no entry and cannot remove a newer
  // page.
  int serial = ++sessionSerial_;
  auto page = screens_->sessionScreen(engine, [this, serial, alive = lifetime_.token()] {
    // Leaving runs inside the page's own click: remove it on the next turn.
    currentScheduler()->post([this, serial, alive] {
      if (!alive.alive()) return;
      std::string name = "session-" + std::to_string(serial);
      for (auto it = sessionPages_.begin(); it != sessionPages_.end(); ++it) {
        if (it->widget->get_name() != name) continue;
        // Taken out of the stack first, because erasing the entry destroys the widget. The loop
        // must then stop, as the iterator is no longer valid.
        remove(*it->widget);
        sessionPages_.erase(it);
        break;
      }
      if (sessionPages_.empty()) {
        set_visible_child(kMainChild);
      } else {
        set_visible_child(*sessionPages_.back().widget);
      }
    });
  });
  // No page means nothing was added; the serial is simply skipped.
  if (!page) return;
  page->set_name("session-" + std::to_string(serial));
  add(*page, page->get_name());
  page->show();
  set_visible_child(*page);
  sessionPages_.push_back({std::move(page), std::move(engine)});
}

void AppShell::dropUnshownEndedSessions() {
  auto unshownEnded = [this] {
    std::vector<std::shared_ptr<SessionEngine>> out;
    for (const auto& e : controller_->sessions().clientSessions()) {
      // A session goes only when it is both final and archived. One that has ended but is not
      // archived yet stays until a later rebuild finds it there.
      if (!isFinal(e->phase()) || !controller_->sessions().archived().count(e->requestId())) continue;
      const bool shown = std::any_of(sessionPages_.begin(), sessionPages_.end(),
                                     [&](const SessionPageEntry& p) { return p.engine == e; });
      if (!shown) out.push_back(e);
    }
    return out;
  };
  // Avoids posting a task on every notification when there is nothing to remove.
  if (unshownEnded().empty()) return;
  // Not while the controller is telling its observers about the change, and
  // only what is still unshown then (a page may open in the meantime).
  currentScheduler()->post([this, unshownEnded, alive = lifetime_.token()] {
    if (!alive.alive()) return;
    // The lambda returns its own vector of shared pointers, so removing sessions does not disturb
    // the list being walked.
    for (const auto& e : unshownEnded()) controller_->sessions().removeSession(e);
  });
}

void AppShell::showConnectSheet(ConnectSheetRequest request) {
  if (auto* window = shownWindow()) screens_->showConnectSheet(*window, std::move(request));
}

Gtk::Window* AppShell::shownWindow() {
  if (lifetime_.ended()) return nullptr;
  Gtk::Widget* top = get_toplevel();
  // For a widget outside any window, get_toplevel returns the topmost ancestor or the widget
  // itself, so the result has to be checked before it is taken as a window.
  if (!top || !top->get_is_toplevel()) return nullptr;
  return dynamic_cast<Gtk::Window*>(top);
}

void AppShell::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Stack::on_size_allocate(allocation);
  if (mode_ != Mode::pages || !frame_) return;
  // Resizing within one layout needs no rebuild. A posted rebuild reads the size again in
  // showPages, so several queued during a drag all settle on the size current when they run.
  if (ShellLayout::forSize(allocation.get_width(), allocation.get_height()) == layout_) return;
  // The layout cannot change while GTK lays widgets out: next turn.
  currentScheduler()->post([this, alive = lifetime_.token()] {
    if (alive.alive()) rebuild();
  });
}

}  // namespace vx
