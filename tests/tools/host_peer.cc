// test_host_peer: a host device in its own process, for session tests that
// need the two sides apart (another process, another network namespace).
// It registers at the signaling server, prints "id <device id>", admits
// requests proven with the given session password (control and files),
// streams the X screen of $DISPLAY with the real GStreamer stack and prints
// "phase <name>" at each change of its session, "transport <p2p|relay>" once
// known and "ice ..." for each TURN relay handed out (tests/support/peer_tool.h).
// SIGTERM ends it. --ca names a PEM certificate to trust (a test server's own).
//   test_host_peer --server=wss://HOST:PORT/v1/ws --password=SECRET [--name=NAME] [--ca=FILE]
#include <gst/gst.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/core/log.h"
#include "app/core/task.h"
#include "app/services/crypto_service.h"
#include "app/services/input_injector.h"
#include "app/services/net/soup_web_socket_connector.h"
#include "app/services/session/session_engine.h"
#include "app/services/signaling_client.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "tests/support/fake_native_channel.h"
#include "tests/support/peer_tool.h"

namespace {

using namespace vx;

class HostPeer {
 public:
  HostPeer(std::string url, std::string password, std::string name)
      : password_(std::move(password)),
        name_(std::move(name)),
        signaling_(SignalingClient::create(std::move(url), std::make_shared<SoupWebSocketConnector>())) {
    keys_ = crypto_->generateDeviceKeyPair();
    native_->answers["listScreens"] = rt::MethodResult::success(rt::List{
        rt::Map{{"index", std::int64_t{0}}, {"name", std::string("screen")}, {"width", std::int64_t{1920}},
                {"height", std::int64_t{1080}}, {"primary", true}, {"x", std::int64_t{0}}, {"y", std::int64_t{0}}}});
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
    p.injector = std::make_shared<InputInjector>(native_);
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
    co_await engine->startAsHost(request, rights);
  }

  std::string password_;
  std::string name_;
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
  HostPeer peer(url, password, test::peerOption(argc, argv, "name", "far host"));
  spawn(peer.registerDevice(), "registration failed: ");
  test::runUntilTerminated();
  peer.dispose();
  return 0;
}
