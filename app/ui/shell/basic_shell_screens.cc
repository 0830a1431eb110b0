// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/basic_shell_screens.h"
#include "app/l10n/l10n_keys.h"
#include "app/ui/settings/question_dialog.h"

#include <gtkmm/box.h>

#include "app/state/app_controller.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/home/link_device_sheet.h"
#include "app/ui/host/controller_host_actions.h"
#include "app/ui/host/host_banner.h"
#include "app/ui/host/host_camera_pip.h"
#include "app/ui/host/host_mini_view.h"
#include "app/ui/host/incoming_request_dialog.h"
#include "app/ui/session/controller_session_context.h"
#include "app/ui/session/session_screen.h"

namespace vx {

// hostActions_ and connectSheet_ are built from the controller_ member, since the parameter has
// already been moved from.
BasicShellScreens::BasicShellScreens(std::shared_ptr<AppController> controller, LocaleState& locale, OpenSession open,
                                     WindowOf window, std::shared_ptr<rt::WindowManager> windowManager)
    : controller_(std::move(controller)),
      locale_(locale),
      hostActions_(std::make_shared<ControllerHostActions>(controller_, std::move(windowManager))),
      connectSheet_(controller_, locale_, std::move(window), std::move(open)) {}

// The window is held by reference across the await, so it must outlive the dialog. The request is
// taken by value and stays with the coroutine.
Task<void> BasicShellScreens::showIncomingRequest(Gtk::Window& window, IncomingRequest request) {
  co_await IncomingRequestDialog::show(window, controller_, std::move(request), locale_.l10n());
}

void BasicShellScreens::showConnectSheet(Gtk::Window&, ConnectSheetRequest request) {
  // The sheet finds the shell's window itself, at each of its steps.
  spawn(connectSheet_.show(std::move(request)), "connect sheet failed: ");
}

Task<bool> BasicShellScreens::confirmDeviceLink(Gtk::Window& window, std::shared_ptr<SessionEngine> engine) {
  co_return co_await LinkDeviceSheet::show(window, std::move(engine), locale_.l10n());
}

Task<bool> BasicShellScreens::confirmServerSwitch(Gtk::Window& window, std::string server) {
  const L10n& l10n = locale_.l10n();
  auto answer = co_await askQuestion(window, l10n[L10nKey::linkServerTitle],
                                     l10n[L10nKey::linkServerTextPrefix] + server + l10n[L10nKey::linkServerTextSuffix],
                                     l10n[L10nKey::cancel], l10n[L10nKey::linkServerSwitch], false);
  co_return answer.value_or(false);
}

// Each screen gets a context of its own. `leave` is handed on for the screen to call; it does not
// remove the page here.
std::unique_ptr<Gtk::Widget> BasicShellScreens::sessionScreen(std::shared_ptr<SessionEngine> engine,
                                                              std::function<void()> leave) {
  return std::make_unique<SessionScreen>(std::move(engine), std::make_shared<ControllerSessionContext>(controller_),
                                         locale_, std::move(leave), SessionScreenParts::standard(locale_));
}

// The mini view and the banners share one hostActions_ object.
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
