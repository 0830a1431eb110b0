// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to the account service's REST routes as a client sends them: a
// route, a path parameter, whether the caller is signed in, and the body.
// Routes that hash a password (register, login, password change) are left
// out: their bodies meet the same reader before the hash, and their slow
// worker-pool step would only make every run slower. Deleting the account
// is left out so that later runs still have one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/virtual_scheduler.h"
#include "fuzz/fuzz_support.h"
#include "server/accounts/account_service.h"
#include "server/accounts/sqlite_account_store.h"
#include "server/device_tokens.h"
#include "server/http_router.h"
#include "server/sqlite_device_store.h"

namespace {

constexpr const char* kToken = "fuzz-access-token";

struct Route {
  const char* method;
  const char* path;  // "{}" is replaced by the input's parameter
};
constexpr Route kRoutes[] = {
    {"POST", "/v1/auth/refresh"},
    {"POST", "/v1/auth/oauth/{}"},
    {"POST", "/v1/auth/totp/setup"},
    {"POST", "/v1/auth/totp/confirm"},
    {"POST", "/v1/auth/totp/disable"},
    {"GET", "/v1/me"},
    {"GET", "/v1/contacts"},
    {"POST", "/v1/contacts"},
    {"PATCH", "/v1/contacts/{}"},
    {"DELETE", "/v1/contacts/{}"},
    {"GET", "/v1/sessions"},
    {"POST", "/v1/sessions"},
    {"PUT", "/v1/blocklist"},
    {"GET", "/v1/blocklist"},
    {"GET", "/v1/devices"},
    {"POST", "/v1/devices"},
    {"PATCH", "/v1/devices/{}"},
    {"DELETE", "/v1/devices/{}"},
    {"POST", "/v1/telemetry"},
    {"GET", "/v1/{}"},
};

struct Service {
  vx::ScopedVirtualScheduler sched;
  vx::server::SqliteDb db{":memory:"};
  vx::server::SqliteDeviceStore devices{db};
  vx::server::SqliteAccountStore accounts{db};
  vx::server::HttpRouter router;
  std::unique_ptr<vx::server::AccountService> service;

  Service() {
    vx::server::AccountLimits limits;
    limits.minimumPasswordCost = true;
    limits.failuresPerAccount = 1 << 28;
    limits.failuresPerAddress = 1 << 28;
    limits.telemetryPerAddressPerHour = 1 << 28;
    service =
        std::make_unique<vx::server::AccountService>(accounts, devices, limits, vx::server::AccountService::Hooks{});
    service->addRoutes(router);
    vx::server::AccountRecord a;
    a.id = "00000000-0000-4000-8000-000000000001";
    a.email = "fuzz@example.org";
    a.passwordHash = "not a hash";
    accounts.createAccount(a);
    accounts.addAccessToken(
        vx::server::TokenRecord{vx::server::DeviceTokens::hash(kToken), a.id, "family-1", INT64_C(1) << 60, false});
    vx::server::DeviceProfile p;
    p.pubkey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    devices.create("111111118", vx::server::DeviceTokens::hash("device-token"), p, 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Service* s = new Service();
  vx::fuzz::FuzzInput input(data, size);
  const std::uint8_t pick = input.byte();
  const Route& route = kRoutes[pick % std::size(kRoutes)];
  const std::string param = input.text(80);
  vx::server::HttpRequest request;
  request.method = route.method;
  request.path = route.path;
  if (const auto at = request.path.find("{}"); at != std::string::npos) request.path.replace(at, 2, param);
  if (!(pick & 0x80)) request.headers["authorization"] = std::string("Bearer ") + kToken;
  request.remoteAddress = "203.0.113.9:4000";
  request.body = input.rest();
  auto answer = s->router.dispatch(std::move(request));
  vx::fuzz::settle(*s->sched);
  if (!answer.done()) std::abort();  // none of these routes waits for anything
  return 0;
}
