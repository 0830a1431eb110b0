// SPDX-License-Identifier: GPL-3.0-or-later
// The real vexel-server as a child process on a free loopback port (database
// in a temporary directory) and the app's real ApiClient over libsoup
// against it, with tokens kept by the in-memory token store. Signaling
// devices are bare WebSocket clients. Main thread only.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/services/account/api_client.h"
#include "app/services/account/api_exception.h"
#include "app/services/account/http/soup_http_transport.h"
#include "base/random_source.h"
#include "tests/support/fake_auth_token_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ws_test_client.h"

namespace vx::test {

// One signed-in (or not) installation: its token store and API client.
struct AppClient {
  std::shared_ptr<FakeAuthTokenStore> tokens;
  std::shared_ptr<ApiClient> api;
};

// One device on the signaling service.
struct SignalingDevice {
  std::unique_ptr<WsTestClient> ws = std::make_unique<WsTestClient>();
  std::string vxId;
  std::string token;
  Json registered;
};

class AccountServerTest : public ::testing::Test {
 protected:
  void startServer(std::vector<std::string> extra = {}) {
    extra.push_back("--db=" + dbPath());
    ASSERT_TRUE(server.start(extra)) << "vexel-server did not start";
  }
  std::string dbPath() { return dir.file("vexel.db"); }
  std::string apiUrl() const { return server.baseUrl() + "/v1"; }

  AppClient client(std::optional<std::string> access = std::nullopt,
                   std::optional<std::string> refresh = std::nullopt) {
    AppClient c;
    c.tokens = std::make_shared<FakeAuthTokenStore>(std::move(access), std::move(refresh));
    c.api = std::make_shared<ApiClient>(c.tokens, std::make_shared<SoupHttpTransport>(), apiUrl(),
                                        [](std::optional<Account>) -> Task<void> { co_return; });
    await(c.api->init());
    return c;
  }
  AppClient signedUp(const std::string& email, const std::string& password = "correct horse") {
    AppClient c = client();
    AuthResult r = await(c.api->registerAccount(email, password, "en", "fp-" + email));
    EXPECT_TRUE(r.user.has_value());
    return c;
  }

  static std::string randomPubkey() {
    std::array<std::uint8_t, 32> bytes{};
    RandomSource::secure().fill(bytes);
    gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
    std::string out(b64);
    g_free(b64);
    return out;
  }
  SignalingDevice device(bool trustOptIn = true) {
    SignalingDevice d;
    EXPECT_TRUE(d.ws->connect(server.signalingUrl())) << d.ws->error();
    d.ws->send(
        Json{{"t", "register"},
             {"pubkey", randomPubkey()},
             {"device_token", nullptr},
             {"device", {{"name", "desk"}, {"platform", "linux"}, {"os_version", "12"}, {"app_version", "1.0.0"}}},
             {"accepts_incoming", true},
             {"trusted", trustOptIn}});
    auto reg = d.ws->nextOf("registered");
    EXPECT_TRUE(reg.has_value());
    if (reg) {
      d.registered = *reg;
      d.vxId = (*reg)["vx_id"];
      d.token = (*reg)["device_token"];
    }
    return d;
  }

  // The ApiException a failing call raises (status 0 when it succeeded).
  template <typename T>
  static ApiException failure(Task<T> task) {
    try {
      await(task);
    } catch (const ApiException& e) {
      return e;
    }
    return ApiException(0, "", "no error");
  }

  std::size_t logLines(const std::string& needle) const {
    std::size_t n = 0;
    for (const auto& line : server.lines()) n += line.find(needle) != std::string::npos;
    return n;
  }

  LogCapture logs;
  TempDir dir;
  ServerProcess server;
};

}  // namespace vx::test
