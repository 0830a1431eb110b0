// AppController, continued: applying the one-shot provisioning file during
// start-up.

#include "base/log.h"
#include "base/type_name.h"
#include "app/services/identity/provisioning.h"
#include "app/state/app_controller.h"

namespace vx {

// Applies a provisioning file once, in the order sign-in, permanent password, incoming access and
// launch at login, skipping values the file leaves out. The file is consumed only after the last
// step, so a refused sign-in or an exception leaves it for another start and the steps already
// done are then applied again.
Task<void> AppController::applyProvisioning() {
  auto self = shared_from_this();
  Provisioning provisioning(facilities_.provisioningConfigBase);
  auto data = co_await provisioning.load();
  if (!data || disposed_) co_return;
  try {
    if (data->email && data->password && !isLoggedIn()) {
      AuthResult result = co_await login(*data->email, *data->password, data->totp);
      if (!result.user) {
        // The file stays for a corrected file or a later start.
        log(LogLevel::kWarning, std::string("provisioning: sign-in refused") + (result.needTotp ? " (TOTP required)" : ""));
        co_return;
      }
    }
    if (data->permanentPassword && data->permanentPassword->size() >= kMinProvisionedPasswordLength) {
      co_await setPermanentPassword(*data->permanentPassword);
    }
    if (data->acceptsIncoming) {
      AppSettings next = settings_;
      next.acceptsIncoming = *data->acceptsIncoming;
      co_await updateSettings(std::move(next));
    }
    if (data->launchAtLogin) {
      bool on = *data->launchAtLogin;
      co_await appShell_->setLaunchAtLogin(on);
      // Copied from settings_ again after the wait, so the incoming access value set just above is
      // kept.
      AppSettings next = settings_;
      next.launchAtLogin = on;
      co_await updateSettings(std::move(next));
    }
    co_await provisioning.consume();
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("provisioning failed: ") + typeNameOf(e));
  }
}

}  // namespace vx
