#include "app/ui/shell/basic_shell_screens.h"

#include <gtkmm/box.h>

#include "app/state/app_controller.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/shell/connect_sheet_panel.h"
#include "app/ui/shell/host_banner_strip.h"
#include "app/ui/shell/incoming_request_panel.h"
#include "app/ui/shell/session_page.h"

namespace vx {

BasicShellScreens::BasicShellScreens(std::shared_ptr<AppController> controller, LocaleState& locale)
    : controller_(std::move(controller)), locale_(locale) {}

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
  return std::make_unique<SessionPage>(controller_, std::move(engine), locale_.l10n(), std::move(leave));
}

namespace {

// The mini view owns its banners.
class MiniView : public Gtk::Box {
 public:
  MiniView(const std::vector<std::shared_ptr<SessionEngine>>& sessions, const L10n& l10n)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("vx-host-mini-view");
    get_style_context()->add_class("vx-page");
    for (const auto& s : sessions) {
      banners_.push_back(std::make_unique<HostBannerStrip>(s, l10n));
      pack_start(*banners_.back(), Gtk::PACK_SHRINK);
    }
    show_all();
  }

 private:
  std::vector<std::unique_ptr<HostBannerStrip>> banners_;
};

}  // namespace

std::unique_ptr<Gtk::Widget> BasicShellScreens::hostMiniView(std::vector<std::shared_ptr<SessionEngine>> sessions) {
  return std::make_unique<MiniView>(sessions, locale_.l10n());
}

std::unique_ptr<Gtk::Widget> BasicShellScreens::hostBanner(std::shared_ptr<SessionEngine> engine) {
  return std::make_unique<HostBannerStrip>(std::move(engine), locale_.l10n());
}

std::unique_ptr<Gtk::Widget> BasicShellScreens::hostCameraPip(std::shared_ptr<SessionEngine>) { return nullptr; }

}  // namespace vx
