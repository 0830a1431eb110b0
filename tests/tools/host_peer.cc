// SPDX-License-Identifier: GPL-3.0-or-later
// test_host_peer: a host device in its own process, for session tests that
// need the two sides apart (another process, another network namespace).
// It registers at the signaling server, prints "id <device id>", admits
// requests proven with the given session password (control and files),
// streams the X screen of $DISPLAY with the real GStreamer stack and prints
// "phase <name>" at each change of its session, "transport <p2p|relay>" once
// known and "ice ..." for each TURN relay handed out (tests/support/peer_tool.h).
// SIGTERM ends it. --ca names a PEM certificate to trust (a test server's own).
// For the file benchmark: --screen=WxH captures that monitor at the top-left
// of the X screen instead of 1920x1080; --print-input prints
// "input <x> <monotonic µs>" for each pointer move reaching the input channel
// (a process on the same machine reads the same clock).
//   test_host_peer --server=wss://HOST:PORT/v1/ws --password=SECRET [--name=NAME] [--ca=FILE]
// --grant-record grants the record right too (when the client asks for it).
//                  [--screen=WxH] [--print-input] [--grant-record]
#include <gst/gst.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/services/crypto/crypto_service.h"
#include "app/services/desktop/input_injector.h"
#include "app/services/session/session_engine.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "base/task.h"
#include "tests/support/fake_native_channel.h"
#include "tests/support/peer_tool.h"

namespace {

using namespace vx;

// Answers the injector as the fake does and prints each pointer move.
class PrintingInput : public NativeChannel {
 public:
  explicit PrintingInput(std::shared_ptr<NativeChannel> inner) : inner_(std::move(inner)) {}
  Task<rt::MethodResult> invoke(const std::string& method, rt::Value args) override {
    const rt::Map* m = args.asMap();
    if (method == "mouseMove" && m && m->count("x") && m->at("x").asDouble()) {
      std::printf("input %.9f %lld\n", *m->at("x").asDouble(), static_cast<long long>(nowMonotonicMicros()));
      std::fflush(stdout);
    }
    return inner_->invoke(method, std::move(args));
  }

 private:
  std::shared_ptr<NativeChannel> inner_;
};

struct HostOptions {
  std::int64_t width = 1920, height = 1080;
  bool printInput = false;
  bool grantRecord = false;
};

class HostPeer {
 public:
  HostPeer(std::string url, std::string password, std::string name, HostOptions options)
      : password_(std::move(password)),
        name_(std::move(name)),
        options_(options),
        signaling_(SignalingClient::create(std::move(url), std::make_shared<SoupWebSocketConnector>())) {
    keys_ = crypto_->generateDeviceKeyPair();
    native_->answers["listScreens"] = rt::MethodResult::success(rt::List{rt::Map{{"index", std::int64_t{0}},
                                                                                 {"name", std::string("screen")},
                                                                                 {"width", options.width},
                                                                                 {"height", options.height},
                                                                                 {"primary", true},
                                                                                 {"x", std::int64_t{0}},
                                                                                 {"y", std::int64_t{0}}}});
    incoming_ = signaling_->messages().listen([this](const SignalingMessage& m) {
      if (const auto* request = m.as<IncomingMessage>()) spawn(admit(*request), "host peer: ");
    });
  }

  Task<void> registerDevice() {
    RegisterMessage reg{keys_.publicKeyBase64(), std::nullopt, name_, "Debian 12", "1.0.0", true, "", false};
    RegisteredMessage registered = co_await signaling_->connect(reg);
    id_ = registered.vxId;
    log("id " + id_);
    test::printIceServers(registered);
  }

  void dispose() {
    if (engine_) engine_->dispose();
    signaling_->dispose();
  }

 private:
  Task<void> admit(IncomingMessage request) {
    SessionEngine::Params p;
    p.crypto = crypto_;
    std::shared_ptr<NativeChannel> input = native_;
    if (options_.printInput) input = std::make_shared<PrintingInput>(native_);
    p.injector = std::make_shared<InputInjector>(input);
    p.localId = id_;
    p.keyPair = keys_;
    p.localName = name_;
    p.role = SessionRole::host;
    p.signaling = signaling_;
    p.webrtc = stack_;
    auto engine = SessionEngine::create(std::move(p));
    std::optional<std::string> noPermanentHash;
    ProofResult proof = co_await engine->verifyIncoming(request, noPermanentHash, password_);
    if (proof != ProofResult::session) {
      engine->refuse(request, "bad_password");
      engine->dispose();
      co_return;
    }
    if (engine_) engine_->dispose();
    engine_ = engine;
    report_ = std::make_unique<test::EngineReport>(engine);
    std::vector<SessionRight> rights{SessionRight::control, SessionRight::files};
    if (options_.grantRecord) rights.push_back(SessionRight::record);
    co_await engine->startAsHost(request, rights);
  }

  std::string password_;
  std::string name_;
  HostOptions options_;
  std::shared_ptr<CryptoService> crypto_ = std::make_shared<CryptoService>();
  DeviceKeyPair keys_;
  std::shared_ptr<SignalingClient> signaling_;
  std::shared_ptr<webrtc::gst::GstWebRtcStack> stack_ = std::make_shared<webrtc::gst::GstWebRtcStack>();
  std::shared_ptr<test::FakeNativeChannel> native_ = std::make_shared<test::FakeNativeChannel>();
  std::shared_ptr<SessionEngine> engine_;
  std::string id_;
  Subscription incoming_;
  std::unique_ptr<test::EngineReport> report_;
};

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  const std::string url = test::peerOption(argc, argv, "server");
  const std::string password = test::peerOption(argc, argv, "password");
  if (url.empty() || password.empty()) {
    std::fprintf(stderr, "usage: test_host_peer --server=URL --password=SECRET [--name=NAME] [--ca=FILE]\n");
    return 2;
  }
  if (!test::trustPeerCa(argc, argv)) return 2;
  HostOptions options;
  const std::string screen = test::peerOption(argc, argv, "screen");
  if (!screen.empty() && std::sscanf(screen.c_str(), "%ldx%ld", &options.width, &options.height) != 2) return 2;
  for (int i = 1; i < argc; ++i) {
    options.printInput |= std::string(argv[i]) == "--print-input";
    options.grantRecord |= std::string(argv[i]) == "--grant-record";
  }
  HostPeer peer(url, password, test::peerOption(argc, argv, "name", "far host"), options);
  spawn(peer.registerDevice(), "registration failed: ");
  test::runUntilTerminated();
  peer.dispose();
  return 0;
}
