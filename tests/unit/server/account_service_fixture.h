// SPDX-License-Identifier: GPL-3.0-or-later
// The account service in-process for unit tests: an in-memory database with
// the signaling device table, the cheapest password hashing, the virtual
// clock, and requests dispatched through the real router. Records the
// devices the service reported as changed. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json_read.h"
#include "base/virtual_scheduler.h"
#include "server/accounts/account_service.h"
#include "server/accounts/sqlite_account_store.h"
#include "server/device_tokens.h"
#include "server/http_router.h"
#include "server/sqlite_device_store.h"
#include "tests/support/loop.h"
#include "tests/support/virtual_pump.h"

namespace vx::server::test {

struct Answer {
  int status = 0;
  Json body;  // null for an empty body
  HttpResponse raw;
  std::string code() const { return body.is_object() && body.contains("code") ? body["code"].get<std::string>() : ""; }
};

class AccountServiceFixture : public ::testing::Test {
 protected:
  explicit AccountServiceFixture(AccountLimits limits = defaultLimits()) { build(limits); }

  static AccountLimits defaultLimits() {
    AccountLimits l;
    l.minimumPasswordCost = true;
    return l;
  }

  void build(AccountLimits limits) {
    service.reset();
    router = std::make_unique<HttpRouter>();
    AccountService::Hooks hooks;
    hooks.devicesChanged = [this](const std::vector<std::string>& ids) {
      changed.insert(changed.end(), ids.begin(), ids.end());
    };
    hooks.isOnline = [](const std::string&) { return false; };
    service = std::make_unique<AccountService>(accounts, devices, limits, std::move(hooks));
    service->addRoutes(*router);
  }

  Answer callRaw(const std::string& method, const std::string& path, const std::string& body,
                 const std::string& token = {}, const std::string& address = "203.0.113.5:5000") {
    HttpRequest req;
    req.method = method;
    req.path = path.substr(0, path.find('?'));
    if (path.find('?') != std::string::npos) req.query = HttpRequest::parseQuery(path.substr(path.find('?') + 1));
    req.body = body;
    req.remoteAddress = address;
    if (!token.empty()) req.headers["authorization"] = "Bearer " + token;
    Answer a;
    // Password hashing finishes on GLib's worker pool and resumes on the
    // virtual scheduler: both are pumped.
    a.raw = vx::test::awaitPumped(*sched, router->dispatch(std::move(req)));
    a.status = a.raw.status;
    if (!a.raw.body.empty()) a.body = parseJson(a.raw.body);
    return a;
  }
  Answer call(const std::string& method, const std::string& path, const Json& body = nullptr,
              const std::string& token = {}) {
    return callRaw(method, path, body.is_null() ? "" : body.dump(), token);
  }

  // Registers an account; the sign-in answer.
  Json registerAccount(const std::string& email, const std::string& password = "correct horse") {
    Answer a = call("POST", "/v1/auth/register", Json{{"email", email}, {"password", password}, {"locale", "en"}});
    EXPECT_EQ(a.status, 200) << a.raw.body;
    return a.body;
  }
  // A device known to signaling; returns its token.
  std::string addDevice(const std::string& vxId, const std::string& name = "desk") {
    const std::string token = DeviceTokens::generate();
    DeviceProfile p;
    p.name = name;
    p.platform = "linux";
    EXPECT_TRUE(devices.create(vxId, DeviceTokens::hash(token), p, 0));
    return token;
  }
  std::size_t rowCount(const char* table) {
    auto stmt = db.prepare(std::string("SELECT COUNT(*) FROM ") + table);
    auto q = stmt->use();
    q.step();
    return static_cast<std::size_t>(q.integer(0));
  }

  ScopedVirtualScheduler sched;
  SqliteDb db{":memory:"};
  SqliteDeviceStore devices{db};
  SqliteAccountStore accounts{db};
  std::unique_ptr<HttpRouter> router;
  std::unique_ptr<AccountService> service;
  std::vector<std::string> changed;
};

}  // namespace vx::server::test
