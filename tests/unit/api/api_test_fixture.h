// SPDX-License-Identifier: GPL-3.0-or-later
// Shared set-up of the API client tests: a client over the fake transport
// and the fake token store, on a virtual scheduler, and a helper that runs
// posted work until a task has finished.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/account/api_client.h"
#include "base/virtual_scheduler.h"
#include "tests/support/fake_auth_token_store.h"
#include "tests/support/fake_http_transport.h"

namespace vx::test {

inline const std::string kBase = "https://accounts.example.test/v1";

class ApiClientTest : public ::testing::Test {
 protected:
  Task<void> recordAccount(std::optional<Account> a) {
    savedAccounts.push_back(std::move(a));
    co_return;
  }

  // A client whose store already holds this token pair, initialised.
  void start(std::optional<std::string> access = "acc-1", std::optional<std::string> refresh = "ref-1") {
    store = std::make_shared<FakeAuthTokenStore>(access, refresh);
    api = std::make_shared<ApiClient>(store, http, kBase,
                                      [this](std::optional<Account> a) { return recordAccount(std::move(a)); });
    finish(api->init());
  }

  // Runs posted work until `task` is done and returns its outcome.
  template <typename T>
  T finish(Task<T> task) {
    sched->runPosted();
    if (!task.done()) throw std::runtime_error("test: task is still waiting");
    struct Get {
      static Task<T> run(Task<T>& t) { co_return co_await std::move(t); }
    };
    auto got = Get::run(task);
    if constexpr (std::is_void_v<T>) {
      got.await_resume();
    } else {
      return got.await_resume();
    }
  }

  const HttpRequest& lastRequest() const { return http->requests().back(); }
  // The last request's body parsed back (order kept).
  Json lastBody() const { return Json::parse(*lastRequest().body); }

  ScopedVirtualScheduler sched;
  std::shared_ptr<FakeHttpTransport> http = std::make_shared<FakeHttpTransport>();
  std::shared_ptr<FakeAuthTokenStore> store;
  std::shared_ptr<ApiClient> api;
  std::vector<std::optional<Account>> savedAccounts;
};

}  // namespace vx::test
