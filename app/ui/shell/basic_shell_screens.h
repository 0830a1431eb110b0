// SPDX-License-Identifier: GPL-3.0-or-later
// BasicShellScreens: the shell's screens: the request dialog
// (IncomingRequestDialog), the connect sheet (ConnectSheet), the link
// confirmation (LinkDeviceSheet), the session screen (SessionScreen with its
// panels), and the views of hosted sessions (HostBanner, HostMiniView,
// HostCameraPip). Texts follow the current language. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "app/l10n/locale_state.h"
#include "app/ui/home/connect_sheet.h"
#include "app/ui/host/host_session_actions.h"
#include "app/ui/shell/shell_screens.h"
#include "runtime/window_manager.h"

namespace vx {

class AppController;

class BasicShellScreens : public ShellScreens {
 public:
  using OpenSession = std::function<void(std::shared_ptr<SessionEngine>)>;
  using WindowOf = ConnectSheet::WindowOf;

  // `open`: where the connect sheet sends the sessions it starts (the
  // shell's openSession); `window`: the window it shows over, null once the
  // shell is gone; `windowManager` may be null (no window facility: the mini
  // view cannot be dragged).
  BasicShellScreens(std::shared_ptr<AppController> controller, LocaleState& locale, OpenSession open, WindowOf window,
                    std::shared_ptr<rt::WindowManager> windowManager = nullptr);

  Task<void> showIncomingRequest(Gtk::Window& window, IncomingRequest request) override;
  void showConnectSheet(Gtk::Window& window, ConnectSheetRequest request) override;
  Task<bool> confirmDeviceLink(Gtk::Window& window, std::shared_ptr<SessionEngine> engine) override;
  Task<bool> confirmServerSwitch(Gtk::Window& window, std::string server) override;
  std::unique_ptr<Gtk::Widget> sessionScreen(std::shared_ptr<SessionEngine> engine,
                                             std::function<void()> leave) override;
  std::unique_ptr<Gtk::Widget> hostMiniView(std::vector<std::shared_ptr<SessionEngine>> sessions) override;
  std::unique_ptr<Gtk::Widget> hostBanner(std::shared_ptr<SessionEngine> engine) override;
  std::unique_ptr<Gtk::Widget> hostCameraPip(std::shared_ptr<SessionEngine> engine) override;

 private:
  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  std::shared_ptr<HostSessionActions> hostActions_;
  ConnectSheet connectSheet_;
};

}  // namespace vx
