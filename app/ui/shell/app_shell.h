// SPDX-License-Identifier: GPL-3.0-or-later
// AppShell: the frame of the interface once the splash is over. It follows
// the controller and, on every notification, in this order: starts the
// incoming-request loop when requests wait; acts on a new deep-link target;
// shows only a progress indicator while the controller is not ready;
// creates the tray (and relabels it when the language changes); shows only
// the mini view while the compact host window and a live hosted session
// coexist; otherwise lays out the four pages (Home, Address book, History,
// Settings) in a fade-through switcher under one banner per live hosted
// session, with the sidebar at the left when the window is wide or a bottom
// navigation bar when it is narrow. It also owns openSession, the one way
// to bring a session page to the front (one page per session), and removes
// outgoing sessions that ended while no page showed them. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/locale_state.h"
#include "app/ui/common/vx_fade_through.h"
#include "app/ui/shell/shell_bottom_bar.h"
#include "app/ui/shell/shell_deep_links.h"
#include "app/ui/shell/shell_layout.h"
#include "app/ui/shell/shell_request_loop.h"
#include "app/ui/shell/shell_screens.h"
#include "app/ui/shell/shell_sidebar.h"
#include "base/lifetime.h"
#include "base/stream.h"
#include "runtime/tray.h"
#include "runtime/window_manager.h"

namespace vx {

class AppController;
class ControllerHistorySource;
class TrayService;

class AppShell : public Gtk::Stack {
 public:
  enum class Mode { progress, mini, pages };
  static constexpr int kHomePage = 0;
  static constexpr int kContactsPage = 1;
  static constexpr int kHistoryPage = 2;
  static constexpr int kSettingsPage = 3;

  // tray and window may be null (no such facility). screens null: the
  // basic screens of this folder.
  AppShell(std::shared_ptr<AppController> controller, LocaleState& locale, std::shared_ptr<rt::Tray> tray,
           std::shared_ptr<rt::WindowManager> window, std::shared_ptr<ShellScreens> screens = nullptr);
  ~AppShell() override;

  void selectPage(int index);
  // Pushes the session page of `engine` over the shell and returns at once.
  void openSession(std::shared_ptr<SessionEngine> engine);
  // The connect sheet over the shell's window (nothing when not shown).
  void showConnectSheet(ConnectSheetRequest request);

  int selectedPage() const { return selected_; }
  Mode mode() const { return mode_; }
  const ShellLayout& layout() const { return layout_; }
  ShellSidebar* sidebar() { return sidebar_.get(); }
  ShellBottomBar* bottomBar() { return bottomBar_.get(); }
  VxFadeThrough* pages() { return fade_.get(); }
  Gtk::Widget* page(int index) { return pageWidgets_.empty() ? nullptr : pageWidgets_.at(index).get(); }
  Gtk::Widget* miniView() { return mini_.get(); }
  std::size_t bannerCount() const { return banners_.size(); }
  // Session pages pushed and not yet left, oldest first.
  struct SessionPageEntry {
    std::unique_ptr<Gtk::Widget> widget;
    std::shared_ptr<SessionEngine> engine;
  };
  const std::vector<SessionPageEntry>& sessionPages() const { return sessionPages_; }
  const std::shared_ptr<TrayService>& tray() const { return trayService_; }
  const ShellRequestLoop& requestLoop() const { return requestLoop_; }
  const ShellDeepLinks& deepLinks() const { return deepLinks_; }
  ShellScreens& screens() { return *screens_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void rebuild();
  void setMode(Mode mode);
  void ensureTray();
  void showMini();
  void showPages();
  void makePages();
  void dropPages();
  void applyLayout(const ShellLayout& layout);
  void updateHostedViews();
  void updateNavigation();
  // Outgoing sessions that ended while no page showed them: nobody will
  // close them, so they go once archived.
  void dropUnshownEndedSessions();
  Gtk::Window* shownWindow();

  // First: the callbacks made while constructing the rest take its token.
  Lifetime lifetime_;
  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  std::shared_ptr<rt::Tray> trayFacility_;
  std::shared_ptr<rt::WindowManager> window_;
  std::shared_ptr<ShellScreens> screens_;
  ShellRequestLoop requestLoop_;
  ShellDeepLinks deepLinks_;

  int selected_ = kHomePage;
  Mode mode_ = Mode::progress;
  ShellLayout layout_;
  bool layoutKnown_ = false;

  Gtk::Box main_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Spinner progress_;
  std::unique_ptr<Gtk::Widget> mini_;
  std::vector<const SessionEngine*> miniSessions_;

  // The page layout: frame_ holds the navigation and content_; content_
  // holds the banners above the page overlay.
  std::unique_ptr<Gtk::Box> frame_;
  std::unique_ptr<Gtk::Box> content_;
  std::unique_ptr<Gtk::Box> bannerBox_;
  std::unique_ptr<Gtk::Overlay> pageOverlay_;
  std::unique_ptr<ControllerHistorySource> historySource_;
  std::vector<std::unique_ptr<Gtk::Widget>> pageWidgets_;
  std::unique_ptr<VxFadeThrough> fade_;
  std::unique_ptr<ShellSidebar> sidebar_;
  std::unique_ptr<ShellBottomBar> bottomBar_;
  std::vector<std::unique_ptr<Gtk::Widget>> banners_;
  std::vector<std::unique_ptr<Gtk::Widget>> pips_;
  std::vector<const SessionEngine*> hostedShown_;

  std::vector<SessionPageEntry> sessionPages_;
  int sessionSerial_ = 0;

  std::shared_ptr<TrayService> trayService_;
  Subscription settingsRequests_;
  std::optional<std::string> trayLanguage_;

  Subscription controllerChanges_;
  Subscription localeChanges_;
};

}  // namespace vx
