// BasicShellScreens: the shell's screens: the request dialog
// (IncomingRequestPanel), the connect sheet (ConnectSheetPanel), the session
// screen (SessionScreen with its panels), and the views of hosted sessions
// (HostBanner, HostMiniView, HostCameraPip). Texts follow the current
// language. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "app/l10n/locale_state.h"
#include "app/ui/host/host_session_actions.h"
#include "app/ui/shell/shell_screens.h"
#include "runtime/window_manager.h"

namespace vx {

class AppController;

class BasicShellScreens : public ShellScreens {
 public:
  using OpenSession = std::function<void(std::shared_ptr<SessionEngine>)>;

  // window may be null (no window facility: the mini view cannot be dragged).
  BasicShellScreens(std::shared_ptr<AppController> controller, LocaleState& locale,
                    std::shared_ptr<rt::WindowManager> window = nullptr);

  // Where the connect sheet sends the sessions it starts (the shell's openSession).
  void setOpenSession(OpenSession open) { openSession_ = std::move(open); }

  Task<void> showIncomingRequest(Gtk::Window& window, IncomingRequest request) override;
  void showConnectSheet(Gtk::Window& window, std::string id, std::optional<std::string> password) override;
  std::unique_ptr<Gtk::Widget> sessionScreen(std::shared_ptr<SessionEngine> engine,
                                             std::function<void()> leave) override;
  std::unique_ptr<Gtk::Widget> hostMiniView(std::vector<std::shared_ptr<SessionEngine>> sessions) override;
  std::unique_ptr<Gtk::Widget> hostBanner(std::shared_ptr<SessionEngine> engine) override;
  std::unique_ptr<Gtk::Widget> hostCameraPip(std::shared_ptr<SessionEngine> engine) override;

 private:
  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  std::shared_ptr<HostSessionActions> hostActions_;
  OpenSession openSession_;
};

}  // namespace vx
