// SPDX-License-Identifier: GPL-3.0-or-later
// test_client_peer: a client device in its own process, for session tests
// whose two sides must sit apart (another network namespace). It registers
// at the signaling server, prints "id <device id>" and the relays handed out,
// asks the host --host for a session proven with --password, prints the
// session's phases and transport (tests/support/peer_tool.h) and, once the
// host's screen is decoded, "video <width>x<height>". With --record=PATH it
// asks for the record right too and, once the video shows, records it into
// PATH and prints "recording started" (or "recording refused <code>").
// SIGTERM ends it.
//   test_client_peer --server=ws://HOST:PORT/v1/ws --host=ID --password=SECRET [--ca=FILE] [--record=PATH]
#include <gst/gst.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/services/crypto/crypto_service.h"
#include "app/services/session/session_engine.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "base/log.h"
#include "base/task.h"
#include "base/timer.h"
#include "tests/support/peer_tool.h"

namespace {

using namespace vx;

class ClientPeer {
 public:
  ClientPeer(std::string url, std::string recordPath)
      : signaling_(SignalingClient::create(std::move(url), std::make_shared<SoupWebSocketConnector>())),
        recordPath_(std::move(recordPath)) {
    keys_ = crypto_->generateDeviceKeyPair();
  }

  Task<void> connect(std::string hostId, std::string password) {
    RegisterMessage reg{keys_.publicKeyBase64(), std::nullopt, "near client", "Debian 12", "1.0.0", true, "", false};
    RegisteredMessage registered = co_await signaling_->connect(reg);
    log("id " + registered.vxId);
    test::printIceServers(registered);
    SessionEngine::Params p;
    p.crypto = crypto_;
    p.localId = registered.vxId;
    p.keyPair = keys_;
    p.localName = "near client";
    p.role = SessionRole::client;
    p.signaling = signaling_;
    p.webrtc = stack_;
    engine_ = SessionEngine::create(std::move(p));
    report_ = std::make_unique<test::EngineReport>(engine_);
    videoWatch_ = Timer::periodic(std::chrono::milliseconds(250), [this] { reportVideo(); });
    // Named first: GCC 12 miscompiles a braced list inside co_await.
    std::vector<SessionRight> rights{SessionRight::control};
    if (!recordPath_.empty()) rights.push_back(SessionRight::record);
    co_await engine_->startAsClient("session", std::move(hostId), std::move(password), std::move(rights));
  }

  void dispose() {
    videoWatch_.cancel();
    if (engine_) engine_->dispose();
    signaling_->dispose();
  }

 private:
  // Once a few frames of the host's screen have been decoded.
  void reportVideo() {
    std::shared_ptr<webrtc::VideoRenderer> renderer = engine_ ? engine_->screenRenderer() : nullptr;
    if (!renderer || renderer->framesRendered() < 5 || renderer->videoWidth() <= 0) return;
    log("video " + std::to_string(renderer->videoWidth()) + "x" + std::to_string(renderer->videoHeight()));
    videoWatch_.cancel();
    if (!recordPath_.empty()) spawn(record(engine_, recordPath_), "client peer: recording: ");
  }

  static Task<void> record(std::shared_ptr<SessionEngine> engine, std::string path) {
    auto refused = co_await engine->toggleRecording(std::move(path));
    log(refused ? "recording refused " + *refused : std::string("recording started"));
  }

  std::shared_ptr<CryptoService> crypto_ = std::make_shared<CryptoService>();
  DeviceKeyPair keys_;
  std::shared_ptr<SignalingClient> signaling_;
  std::string recordPath_;
  std::shared_ptr<webrtc::gst::GstWebRtcStack> stack_ = std::make_shared<webrtc::gst::GstWebRtcStack>();
  std::shared_ptr<SessionEngine> engine_;
  std::unique_ptr<test::EngineReport> report_;
  Timer videoWatch_;
};

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  const std::string url = test::peerOption(argc, argv, "server");
  const std::string host = test::peerOption(argc, argv, "host");
  const std::string password = test::peerOption(argc, argv, "password");
  if (url.empty() || host.empty() || password.empty()) {
    std::fprintf(stderr, "usage: test_client_peer --server=URL --host=ID --password=SECRET [--ca=FILE]\n");
    return 2;
  }
  if (!test::trustPeerCa(argc, argv)) return 2;
  ClientPeer peer(url, test::peerOption(argc, argv, "record"));
  spawn(peer.connect(host, password), "client peer: ");
  test::runUntilTerminated();
  peer.dispose();
  return 0;
}
