// AppController, continued: applying the one-shot provisioning file during
// start-up.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/core/log.h"
#include "app/services/provisioning.h"
#include "app/state/app_controller.h"

namespace vx {

namespace {

// The unqualified type name: the log names the kind of fault, never a text
// that might quote a password or the service's answer.
std::string typeNameOf(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  auto cut = name.rfind("::");
  return cut == std::string::npos ? name : name.substr(cut + 2);
}

}  // namespace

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
        log(std::string("provisioning: sign-in refused") + (result.needTotp ? " (TOTP required)" : ""));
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
      AppSettings next = settings_;
      next.launchAtLogin = on;
      co_await updateSettings(std::move(next));
    }
    co_await provisioning.consume();
  } catch (const std::exception& e) {
    log(std::string("provisioning failed: ") + typeNameOf(e));
  }
}

}  // namespace vx
