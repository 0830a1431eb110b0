#include "app/ui/shell/basic_shell_screens.h"

#include <gtkmm/box.h>

#include "app/state/app_controller.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/home/link_device_sheet.h"
#include "app/ui/host/incoming_request_dialog.h"
#include "app/ui/shell/host_banner_strip.h"
#include "app/ui/shell/session_page.h"

namespace vx {

BasicShellScreens::BasicShellScreens(std::shared_ptr<AppController> controller, LocaleState& locale,
                                     OpenSession open, WindowOf window)
    : controller_(std::move(controller)),
      locale_(locale),
      connectSheet_(controller_, locale_, std::move(window), std::move(open)) {}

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
