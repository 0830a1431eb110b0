// Two session engines, a host and a client, each with its own signaling
// client registered at a real vexel-server on loopback, over the real
// GStreamer stack on the X server named by $DISPLAY. The host's input
// channel is a fake that reports the monitor layout set on the X server;
// everything else is real: the request and its proof, the answer, the
// negotiation, the encrypted channels, the screen video and the ending.
#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/services/input_injector.h"
#include "app/services/net/soup_web_socket_connector.h"
#include "app/services/session/session_engine.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "tests/support/fake_native_channel.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopUntil;

// The real stack, keeping every peer connection it made so that a test can
// read the senders and the connection state behind an engine.
class RecordingStack : public webrtc::WebRtcStack {
 public:
  Task<std::shared_ptr<webrtc::PeerConnection>> createPeerConnection(
      const webrtc::PeerConnectionConfig& config) override {
    auto pc = co_await real_.createPeerConnection(config);
    made.push_back(pc);
    co_return pc;
  }
  Task<std::shared_ptr<webrtc::MediaStream>> getDisplayMedia(const webrtc::DisplayMediaOptions& o) override {
    return real_.getDisplayMedia(o);
  }
  Task<std::shared_ptr<webrtc::MediaStream>> getUserMedia(const webrtc::UserMediaOptions& o) override {
    return real_.getUserMedia(o);
  }
  Task<std::vector<webrtc::DesktopSource>> desktopSources() override { return real_.desktopSources(); }
  std::shared_ptr<webrtc::VideoRenderer> createVideoRenderer() override { return real_.createVideoRenderer(); }

  std::vector<std::shared_ptr<webrtc::PeerConnection>> made;

 private:
  webrtc::gst::GstWebRtcStack real_;
};

// One device: its keys, its signaling client registered at the server, its
// stack and (once made) its engine.
struct Device {
  Device(const std::string& url, SessionRole role, const std::string& name)
      : role(role), name(name),
        signaling(SignalingClient::create(url, std::make_shared<SoupWebSocketConnector>())) {
    keys = crypto->generateDeviceKeyPair();
    RegisterMessage reg{keys.publicKeyBase64(), std::nullopt, name, "Debian 12", "1.0.0", true, "", false};
    auto task = signaling->connect(reg);
    id = await(task, 15s).vxId;
  }
  ~Device() {
    if (engine) engine->dispose();
    signaling->dispose();
    test::runLoopFor(100ms);
  }

  std::shared_ptr<SessionEngine> makeEngine(const std::string& downloads) {
    SessionEngine::Params p;
    p.crypto = crypto;
    p.injector = std::make_shared<InputInjector>(native);
    p.localId = id;
    p.keyPair = keys;
    p.localName = name;
    p.role = role;
    p.signaling = signaling;
    p.webrtc = stack;
    p.fileDirectories = FileTransferService::Directories{downloads, downloads};
    engine = SessionEngine::create(std::move(p));
    return engine;
  }

  // The peer connection behind the engine (the latest one made).
  std::shared_ptr<webrtc::PeerConnection> pc() const { return stack->made.empty() ? nullptr : stack->made.back(); }

  SessionRole role;
  std::string name;
  std::shared_ptr<CryptoService> crypto = std::make_shared<CryptoService>();
  DeviceKeyPair keys;
  std::shared_ptr<SignalingClient> signaling;
  std::string id;
  std::shared_ptr<RecordingStack> stack = std::make_shared<RecordingStack>();
  std::shared_ptr<test::FakeNativeChannel> native = std::make_shared<test::FakeNativeChannel>();
  std::shared_ptr<SessionEngine> engine;
};

rt::Value screenEntry(std::int64_t index, const std::string& name, std::int64_t x, std::int64_t w, bool primary) {
  return rt::Map{{"index", index}, {"name", name}, {"width", w}, {"height", std::int64_t{1080}},
                 {"primary", primary}, {"x", x}, {"y", std::int64_t{0}}};
}

class RealSessionTest : public ::testing::Test {
 protected:
  static constexpr const char* kPassword = "7Kq2Xw9p";

  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X server";
    ASSERT_TRUE(server.start({"--db=" + dir.file("vexel.db")})) << "vexel-server did not start";
    host = std::make_unique<Device>(server.signalingUrl(), SessionRole::host, "north office");
    client = std::make_unique<Device>(server.signalingUrl(), SessionRole::client, "front desk");
    downloads = dir.file("downloads");
    g_mkdir_with_parents(downloads.c_str(), 0700);
    host->makeEngine(dir.file("host-downloads"));
    client->makeEngine(downloads);
    // The host's monitors as its input channel reports them: the X screen
    // split in two halves (the capture reads each half's rectangle).
    host->native->answers["listScreens"] = rt::MethodResult::success(
        rt::List{screenEntry(0, "screen", 0, 1920, true)});
    incomingSub = host->signaling->messages().listen([this](const SignalingMessage& m) {
      if (const auto* incoming = m.as<IncomingMessage>()) {
        if (refuseRequests) {
          host->engine->refuse(*incoming, "declined");
        } else {
          spawn(accept(*incoming), "accept: ");
        }
      }
    });
  }

  void TearDown() override {
    // The engines' own account of what went wrong.
    if (HasFailure())
      for (const auto& line : logs.lines()) std::cout << "log: " << line << std::endl;
    incomingSub = Subscription();
    client.reset();
    host.reset();
  }

  // The host checks the proof against its session password, then starts.
  Task<void> accept(IncomingMessage incoming) {
    auto engine = host->engine;
    // Arguments built before each co_await (GCC 12 and braced temporaries).
    std::string password = kPassword;
    std::optional<std::string> noPermanentHash;
    Task<ProofResult> checking = engine->verifyIncoming(incoming, noPermanentHash, password);
    proof = co_await checking;
    if (proof != ProofResult::session) {
      engine->refuse(incoming, "wrong_password");
      co_return;
    }
    std::vector<SessionRight> rights{SessionRight::control, SessionRight::files};
    Task<void> starting = engine->startAsHost(incoming, rights);
    co_await starting;
  }

  // The client asks and waits until the session is connected.
  void connectSession() {
    auto engine = client->engine;
    const auto started = std::chrono::steady_clock::now();
    spawn(engine->startAsClient("session", host->id, kPassword, {SessionRight::control, SessionRight::files}),
          "client: ");
    ASSERT_TRUE(runLoopUntil([&] { return engine->phase() == SessionPhase::connected ||
                                          isFinal(engine->phase()); }, 60s))
        << "client phase " << toName(engine->phase());
    ASSERT_EQ(engine->phase(), SessionPhase::connected)
        << "client " << engine->errorCode().value_or("") << " / host " << toName(host->engine->phase());
    connectMillis = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                        .count();
    std::cout << "startAsClient -> connected: " << connectMillis << " ms" << std::endl;
    ASSERT_TRUE(runLoopUntil([&] { return host->engine->phase() == SessionPhase::connected; }, 30s))
        << "host phase " << toName(host->engine->phase());
  }

  bool framesOfSize(int w, int h, std::chrono::milliseconds limit = 30s) {
    return runLoopUntil(
        [&] {
          auto& r = client->engine->screenRenderer();
          if (!r) return false;
          auto f = r->currentFrame();
          return f && f->width == w && f->height == h && f->pixels &&
                 f->pixels->size() == static_cast<std::size_t>(f->stride) * f->height;
        },
        limit);
  }

  std::shared_ptr<webrtc::RtpSender> hostVideoSender() {
    auto pc = host->pc();
    if (!pc) return nullptr;
    for (auto& s : pc->senders())
      if (s->track() && s->track()->kind() == webrtc::TrackKind::video) return s;
    return nullptr;
  }

  test::LogCapture logs;
  test::TempDir dir;
  test::ServerProcess server;
  std::unique_ptr<Device> host, client;
  std::string downloads;
  Subscription incomingSub;
  bool refuseRequests = false;
  ProofResult proof = ProofResult::invalid;
  long long connectMillis = 0;
};

TEST_F(RealSessionTest, ClientConnectsDecodesTheHostScreenAndBothSidesShareTheFingerprint) {
  connectSession();
  EXPECT_EQ(proof, ProofResult::session);
  EXPECT_FALSE(client->engine->fingerprint().empty());
  EXPECT_EQ(client->engine->fingerprint(), host->engine->fingerprint());
  EXPECT_TRUE(framesOfSize(1920, 1080)) << "no 1920x1080 frame decoded on the client";

  // Statistics are collected each second on the client.
  ASSERT_TRUE(runLoopUntil([&] {
    const auto& s = client->engine->stats();
    return s.width > 0 && s.height > 0 && s.fps > 0 && !s.codec.empty() &&
           s.transport != Transport::unknown;
  }, 20s)) << "stats " << client->engine->stats().width << "x" << client->engine->stats().height << " "
           << client->engine->stats().fps << " fps " << client->engine->stats().kbps << " kbps '"
           << client->engine->stats().codec << "' " << toName(client->engine->stats().transport);
  EXPECT_EQ(client->engine->stats().width, 1920);
  EXPECT_EQ(client->engine->stats().height, 1080);
  EXPECT_EQ(client->engine->stats().codec, "H264");
  EXPECT_EQ(client->engine->stats().transport, Transport::p2p);
  EXPECT_TRUE(runLoopUntil([&] { return client->engine->stats().kbps > 0; }, 10s)) << "no received bit rate";
  // The host measures what it sends and shares it on the stats channel.
  EXPECT_TRUE(runLoopUntil([&] {
    const auto& s = host->engine->stats();
    return s.kbps > 0 && s.width == 1920 && s.height == 1080 && s.codec == "H264";
  }, 10s)) << "host stats " << host->engine->stats().width << "x" << host->engine->stats().height << " "
           << host->engine->stats().kbps << " kbps '" << host->engine->stats().codec << "'";

  // The control channel carried the host's state: its monitors.
  EXPECT_TRUE(runLoopUntil([&] { return !client->engine->screens().empty(); }, 10s))
      << "the host's state never reached the client";
}

TEST_F(RealSessionTest, FilesChannelListsAndDownloadsAHostFileByteExact) {
  connectSession();
  const std::string shared = dir.file("shared");
  g_mkdir_with_parents(shared.c_str(), 0700);
  std::string content;
  for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>((i * 31 + 7) % 251));
  {
    std::ofstream out(shared + "/report.bin", std::ios::binary);
    out << content;
  }
  ASSERT_TRUE(runLoopUntil([&] { return client->engine->files() != nullptr; }, 15s));
  auto files = client->engine->files();

  auto listing = files->listRemote(shared);
  auto entries = await(listing, 20s);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "report.bin");
  EXPECT_EQ(entries[0].size, static_cast<std::int64_t>(content.size()));

  auto started = files->download(shared + "/report.bin", content.size());
  FileTransfer transfer = await(started, 20s);
  ASSERT_TRUE(runLoopUntil([&] {
    for (const auto& t : files->transfers())
      if (t.xfer == transfer.xfer) return t.status == TransferStatus::done || t.status == TransferStatus::failed;
    return false;
  }, 60s));
  std::ifstream in(downloads + "/report.bin", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got.size(), content.size());
  EXPECT_TRUE(got == content) << "downloaded bytes differ";
}

TEST_F(RealSessionTest, EndFromTheClientEndsBothSidesAndClosesThePeerConnections) {
  connectSession();
  auto ending = client->engine->end("ended_by_client");
  await(ending, 20s);
  EXPECT_EQ(client->engine->phase(), SessionPhase::ended);
  ASSERT_TRUE(runLoopUntil([&] { return isFinal(host->engine->phase()); }, 20s));
  EXPECT_EQ(host->engine->phase(), SessionPhase::ended);
  EXPECT_EQ(host->engine->reason().value_or(""), "ended_by_client");
  for (Device* d : {host.get(), client.get()}) {
    auto pc = d->pc();
    ASSERT_NE(pc, nullptr);
    EXPECT_TRUE(runLoopUntil([&] { return pc->connectionState() == webrtc::PeerConnectionState::closed; }, 20s))
        << d->name << " " << webrtc::peerConnectionStateName(pc->connectionState());
  }
}

TEST_F(RealSessionTest, RefusedRequestFailsTheClientWithTheHostsReason) {
  refuseRequests = true;
  auto engine = client->engine;
  spawn(engine->startAsClient("session", host->id, kPassword, {SessionRight::control}), "client: ");
  ASSERT_TRUE(runLoopUntil([&] { return isFinal(engine->phase()); }, 30s)) << toName(engine->phase());
  EXPECT_EQ(engine->phase(), SessionPhase::failed);
  EXPECT_EQ(engine->errorCode().value_or(""), "declined");
  EXPECT_TRUE(client->stack->made.empty()) << "no peer connection for a refused request";
}

TEST_F(RealSessionTest, QualityModeOnTheHostChangesTheEncoderParameters) {
  connectSession();
  ASSERT_TRUE(runLoopUntil([&] { return hostVideoSender() != nullptr; }, 10s));
  struct Case {
    QualityMode mode;
    std::int64_t maxBitrate;
    double maxFramerate;
  };
  for (const Case& c : {Case{QualityMode::quality, 25'000'000, 30}, Case{QualityMode::fluid, 8'000'000, 60},
                        Case{QualityMode::balanced, 12'000'000, 30}}) {
    auto applying = host->engine->applyQuality(c.mode);
    await(applying, 10s);
    auto params = hostVideoSender()->parameters();
    ASSERT_FALSE(params.encodings.empty()) << toName(c.mode);
    EXPECT_EQ(params.encodings[0].maxBitrate.value_or(0), c.maxBitrate) << toName(c.mode);
    EXPECT_EQ(params.encodings[0].maxFramerate.value_or(0), c.maxFramerate) << toName(c.mode);
  }
  EXPECT_TRUE(framesOfSize(1920, 1080)) << "video stops after the parameters change";
}

TEST_F(RealSessionTest, SwitchingTheHostMonitorChangesTheDecodedFrameSize) {
  // The whole X screen first, then its right half as a second monitor.
  host->native->answers["listScreens"] = rt::MethodResult::success(
      rt::List{screenEntry(0, "screen", 0, 1920, true), screenEntry(1, "RIGHT", 960, 960, false)});
  connectSession();
  ASSERT_TRUE(framesOfSize(1920, 1080));
  auto switching = host->engine->switchScreen(1);
  await(switching, 15s);
  EXPECT_EQ(host->engine->screenIndex(), 1);
  EXPECT_TRUE(framesOfSize(960, 1080)) << "the client never decoded the second monitor";
  ASSERT_FALSE(host->native->callsOf("selectScreen").empty());
  EXPECT_EQ(host->native->callsOf("selectScreen").back(), rt::Value(rt::Map{{"index", std::int64_t{1}}}))
      << "input follows the captured monitor";
}

}  // namespace
}  // namespace vx
