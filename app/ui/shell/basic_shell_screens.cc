#include "app/ui/shell/basic_shell_screens.h"

#include <gtkmm/box.h>

#include "app/state/app_controller.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/shell/connect_sheet_panel.h"
#include "app/ui/host/controller_host_actions.h"
#include "app/ui/host/host_banner.h"
#include "app/ui/host/host_camera_pip.h"
#include "app/ui/host/host_mini_view.h"
#include "app/ui/shell/incoming_request_panel.h"
#include "app/ui/session/controller_session_context.h"
#include "app/ui/session/session_screen.h"

namespace vx {

BasicShellScreens::BasicShellScreens(std::shared_ptr<AppController> controller, LocaleState& locale,
                                     std::shared_ptr<rt::WindowManager> window)
    : controller_(std::move(controller)),
      locale_(locale),
      hostActions_(std::make_shared<ControllerHostActions>(controller_, std::move(window))) {}

Task<void> BasicShellScreens::showIncomingRequest(Gtk::Window& window, IncomingRequest request) {
  auto controller = controller_;
  const L10n& l10n = locale_.l10n();
  VxDialogBuilder build = [controller, request = std::move(request), &l10n](const VxDialogHandle& handle) {
    return std::make_unique<IncomingRequestPanel>(controller, request, l10n, handle);
  };
  co_await showVxDialog(window, std::move(build), /*barrierDismissible=*/false);
}

void BasicShellScreens::showConnectSheet(Gtk::Window& window, std::string id, std::optional<std::string> password) {
  auto controller = controller_;
  const L10n& l10n = locale_.l10n();
  auto open = openSession_;
  VxDialogBuilder build = [controller, &l10n, id = std::move(id), pw = password.value_or(""),
                           open](const VxDialogHandle& handle) {
    return std::make_unique<ConnectSheetPanel>(controller, l10n, id, pw, handle, open);
  };
  spawn([](Task<int> shown) -> Task<void> { co_await std::move(shown); }(showVxSheet(window, std::move(build))),
        "connect sheet failed: ");
}

std::unique_ptr<Gtk::Widget> BasicShellScreens::sessionScreen(std::shared_ptr<SessionEngine> engine,
                                                              std::function<void()> leave) {
  return std::make_unique<SessionScreen>(std::move(engine), std::make_shared<ControllerSessionContext>(controller_),
                                         locale_, std::move(leave), SessionScreenParts::standard(locale_));
}

std::unique_ptr<Gtk::Widget> BasicShellScreens::hostMiniView(std::vector<std::shared_ptr<SessionEngine>> sessions) {
  return std::make_unique<HostMiniView>(std::move(sessions), hostActions_, locale_.l10n());
}

std::unique_ptr<Gtk::Widget> BasicShellScreens::hostBanner(std::shared_ptr<SessionEngine> engine) {
  return std::make_unique<HostBanner>(std::move(engine), hostActions_, locale_.l10n());
}

std::unique_ptr<Gtk::Widget> BasicShellScreens::hostCameraPip(std::shared_ptr<SessionEngine> engine) {
  return std::make_unique<HostCameraPip>(std::move(engine), locale_.l10n());
}

}  // namespace vx
