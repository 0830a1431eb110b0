// SPDX-License-Identifier: GPL-3.0-or-later
// The client side of the two-process benchmarks and field tests: a device registered at the
// signaling server with a session engine of the real GStreamer stack, whose
// downloads go to a given folder. Main thread.
#pragma once

#include <memory>
#include <string>

#include "app/services/crypto/crypto_service.h"
#include "app/services/session/session_engine.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "tests/support/loop.h"

namespace vx::test {

class SessionClient {
 public:
  SessionClient(const std::string& url, const std::string& downloads) {
    using namespace std::chrono_literals;
    signaling_ = SignalingClient::create(url, std::make_shared<SoupWebSocketConnector>());
    keys_ = crypto_->generateDeviceKeyPair();
    RegisterMessage reg{keys_.publicKeyBase64(), std::nullopt, "bench client", "Debian 12", "1.0.0", true, "", false};
    auto registering = signaling_->connect(reg);
    const std::string id = await(registering, 15s).vxId;
    SessionEngine::Params p;
    p.crypto = crypto_;
    p.localId = id;
    p.keyPair = keys_;
    p.localName = "bench client";
    p.role = SessionRole::client;
    p.signaling = signaling_;
    p.webrtc = std::make_shared<webrtc::gst::GstWebRtcStack>();
    p.fileDirectories = FileTransferService::Directories{downloads, downloads};
    engine = SessionEngine::create(std::move(p));
  }
  ~SessionClient() {
    engine->dispose();
    signaling_->dispose();
  }
  SessionClient(const SessionClient&) = delete;
  SessionClient& operator=(const SessionClient&) = delete;

  std::shared_ptr<SessionEngine> engine;

 private:
  std::shared_ptr<CryptoService> crypto_ = std::make_shared<CryptoService>();
  DeviceKeyPair keys_;
  std::shared_ptr<SignalingClient> signaling_;
};

}  // namespace vx::test
