// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the signaling service tests: an in-process server on a
// free loopback port with its database in a temporary directory, and the
// frames a device sends to register.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/random_source.h"
#include "server/vexel_server.h"
#include "tests/support/loop.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ws_test_client.h"

namespace vx::test {

// Base64 of 32 fresh random bytes: a well-formed public key.
inline std::string randomPubkey() {
  std::array<std::uint8_t, 32> bytes{};
  RandomSource::secure().fill(bytes);
  gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
  std::string out(b64);
  g_free(b64);
  return out;
}

inline Json registerFrame(const std::string& pubkey, const std::optional<std::string>& token,
                          const std::string& name = "Test device") {
  Json j = Json::object();
  j["t"] = "register";
  j["pubkey"] = pubkey;
  j["device_token"] = token ? Json(*token) : Json(nullptr);
  j["device"] = Json{{"name", name}, {"platform", "linux"}, {"os_version", "12"}, {"app_version", "1.0.0"}};
  j["accepts_incoming"] = true;
  j["trusted"] = false;
  return j;
}

// The keys of an object, in order.
inline std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

// A connected, registered test device.
struct Device {
  std::unique_ptr<WsTestClient> ws = std::make_unique<WsTestClient>();
  std::string vxId;
  std::string token;
  std::string pubkey = randomPubkey();
  Json registered;

  // Connects to url and registers (with token when given); fails the test
  // when either step does not happen.
  void join(const std::string& url, const std::optional<std::string>& presented = std::nullopt) {
    ASSERT_TRUE(ws->connect(url)) << ws->error();
    ws->send(registerFrame(pubkey, presented));
    auto r = ws->nextOf("registered");
    ASSERT_TRUE(r.has_value()) << "no registered answer";
    registered = *r;
    vxId = registered["vx_id"].get<std::string>();
    const std::string t = registered["device_token"].get<std::string>();
    if (!t.empty()) token = t;
  }
};

// `host` accepts a session request from `client` through the service, which
// lets the client watch the host's presence.
inline void giveSession(Device& host, Device& client, const std::string& req) {
  client.ws->send(Json{{"t", "connect"}, {"req", req}, {"host_id", host.vxId}});
  ASSERT_TRUE(host.ws->nextOf("incoming"));
  host.ws->send(
      Json{{"t", "answer"}, {"req", req}, {"accepted", true}, {"rights", Json::array()}, {"reason", nullptr}});
  ASSERT_TRUE(client.ws->nextOf("answer"));
}

// vexel-server inside the test process, on the test's main loop.
class InProcessServer {
 public:
  explicit InProcessServer(server::ServerConfig config = {}) {
    config.listenHost = "127.0.0.1";
    config.listenPort = 0;
    if (config.dbPath == server::ServerConfig{}.dbPath) config.dbPath = dir_.file("server.db");
    server_ = std::make_unique<server::VexelServer>(config);
    server_->start();
  }
  server::VexelServer& operator*() { return *server_; }
  server::VexelServer* operator->() { return server_.get(); }
  std::string url() const { return server_->signalingUrl(); }

 private:
  TempDir dir_;
  std::unique_ptr<server::VexelServer> server_;
};

}  // namespace vx::test
