// SPDX-License-Identifier: GPL-3.0-or-later
// The host in a process of its own (test_host_peer) and the client engine in
// this one, both registered at a real vexel-server, over the real GStreamer
// stack on the X server of $DISPLAY. The cut-link tests run the host in a
// network namespace of its own at the far end of a shaped link
// (tests/support/shaped_link.h, root), so that a test can cut the link
// between the two sides and restore it.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/services/session/session_engine.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "base/gobject_ptr.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/shaped_link.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopFor;
using test::runLoopUntil;

constexpr const char* kPassword = "Hq4Zt7mW";

// Runs a command line; true when it exits with status 0.
bool run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return status == 0;
}

class TwoProcessSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X server"; }

  void TearDown() override {
    if (HasFailure()) {
      for (const auto& line : logs.lines()) std::cout << "client: " << line << std::endl;
      for (const auto& line : host.lines()) std::cout << "host: " << line << std::endl;
    }
    if (engine) engine->dispose();
    if (signaling) signaling->dispose();
    host.stop();
    runLoopFor(100ms);
    if (previousTrust) g_tls_backend_set_default_database(g_tls_backend_get_default(), previousTrust.get());
  }

  // Starts the server listening on `listen`, the host (through `prefix`, a
  // command that runs it elsewhere, or directly) with the signaling URL
  // `hostUrl(port)`, and this side's client.
  // With tlsHost, the server speaks TLS with a certificate made here for
  // 127.0.0.1 and tlsHost, which both sides trust.
  void startDevices(const std::string& listen, const std::function<std::string(const std::string&)>& hostUrl,
                    const std::vector<std::string>& prefix = {}, const std::string& tlsHost = {}) {
    std::vector<std::string> serverArgs{"--db=" + dir.file("vexel.db"), "--listen=" + listen};
    std::string scheme = "ws";
    if (!tlsHost.empty()) {
      ASSERT_TRUE(makeCertificate(tlsHost));
      serverArgs.push_back("--tls-cert=" + dir.file("cert.pem"));
      serverArgs.push_back("--tls-key=" + dir.file("key.pem"));
      scheme = "wss";
    }
    ASSERT_TRUE(server.start(serverArgs));
    const std::string port = server.baseUrl().substr(server.baseUrl().rfind(':') + 1);
    std::vector<std::string> argv = prefix;
    argv.push_back(std::string(VX_BUILD_DIR) + "/tests/test_host_peer");
    argv.push_back("--server=" + scheme + "://" + hostUrl(port));
    argv.push_back(std::string("--password=") + kPassword);
    if (!tlsHost.empty()) argv.push_back("--ca=" + dir.file("cert.pem"));
    ASSERT_TRUE(host.start(argv));
    auto idLine = host.waitForLine("id ", 20s);
    ASSERT_TRUE(idLine) << "the host never registered";
    hostId = idLine->substr(3);

    signaling =
        SignalingClient::create(scheme + "://127.0.0.1:" + port + "/v1/ws", std::make_shared<SoupWebSocketConnector>());
    keys = crypto->generateDeviceKeyPair();
    RegisterMessage reg{keys.publicKeyBase64(), std::nullopt, "front desk", "Debian 12", "1.0.0", true, "", false};
    auto registering = signaling->connect(reg);
    const std::string clientId = await(registering, 15s).vxId;
    SessionEngine::Params p;
    p.crypto = crypto;
    p.localId = clientId;
    p.keyPair = keys;
    p.localName = "front desk";
    p.role = SessionRole::client;
    p.signaling = signaling;
    p.webrtc = stack;
    p.fileDirectories = FileTransferService::Directories{dir.path(), dir.path()};
    engine = SessionEngine::create(std::move(p));
  }

  // A self-signed certificate for 127.0.0.1 and ip, trusted by this
  // process from now on (the previous trust comes back in TearDown).
  bool makeCertificate(const std::string& ip) {
    if (!run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=vexel-test"
             " -addext subjectAltName=IP:127.0.0.1,IP:" +
             ip + " -keyout " + dir.file("key.pem") + " -out " + dir.file("cert.pem")))
      return false;
    GTlsDatabase* db = g_tls_file_database_new(dir.file("cert.pem").c_str(), nullptr);
    if (!db) return false;
    GTlsBackend* backend = g_tls_backend_get_default();
    previousTrust = GObjectPtr<GTlsDatabase>::adopt(g_tls_backend_get_default_database(backend));
    g_tls_backend_set_default_database(backend, db);
    g_object_unref(db);
    return true;
  }

  void connect() {
    spawn(engine->startAsClient("session", hostId, kPassword, {SessionRight::control}), "client: ");
    ASSERT_TRUE(
        runLoopUntil([&] { return engine->phase() == SessionPhase::connected || isFinal(engine->phase()); }, 60s));
    ASSERT_EQ(engine->phase(), SessionPhase::connected) << engine->errorCode().value_or("");
    ASSERT_TRUE(framesKeepComing(20s)) << "no video from the host";
  }

  // True when new frames are decoded within limit.
  bool framesKeepComing(std::chrono::milliseconds limit) {
    const auto& renderer = engine->screenRenderer();
    std::uint64_t before = renderer ? renderer->framesRendered() : 0;
    return runLoopUntil(
        [&] {
          const auto& r = engine->screenRenderer();
          return r && r->framesRendered() > before + 5 && r->videoWidth() == 1920;
        },
        limit);
  }

  test::LogCapture logs;
  test::TempDir dir;
  test::ServerProcess server;
  test::ChildProcess host;
  std::string hostId;
  std::shared_ptr<CryptoService> crypto = std::make_shared<CryptoService>();
  DeviceKeyPair keys;
  std::shared_ptr<SignalingClient> signaling;
  std::shared_ptr<webrtc::gst::GstWebRtcStack> stack = std::make_shared<webrtc::gst::GstWebRtcStack>();
  std::shared_ptr<SessionEngine> engine;
  GObjectPtr<GTlsDatabase> previousTrust;
};

TEST_F(TwoProcessSessionTest, AHostInAnotherProcessStreamsItsScreenAndEndsWhenTheClientEnds) {
  startDevices("127.0.0.1:0", [](const std::string& port) { return "127.0.0.1:" + port + "/v1/ws"; });
  connect();
  EXPECT_TRUE(host.waitForLine("phase connected", 10s));
  // An idle session stays connected on both sides: each hears the other
  // often enough (video one way, RTCP the other) not to be taken for a cut.
  std::vector<SessionPhase> seen;
  auto watch = engine->observe([&] { seen.push_back(engine->phase()); });
  runLoopFor(8s);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), SessionPhase::reconnecting), 0);
  EXPECT_FALSE(host.outputContains("phase reconnecting"));
  auto ending = engine->end("ended_by_client");
  await(ending, 20s);
  EXPECT_TRUE(host.waitForLine("phase ended", 20s)) << "the host did not end";
}

class CutLinkTest : public TwoProcessSessionTest {
 protected:
  void SetUp() override {
    TwoProcessSessionTest::SetUp();
    // A link without delay or loss whose cut drops every packet, as a
    // network that goes away does (nothing tells either side).
    ASSERT_EQ(test::ShapedLink::missingPrerequisite(), "") << "cutting a link";
    link = std::make_unique<test::ShapedLink>(test::ShapedLink::Options{});
    ASSERT_TRUE(link->ok()) << link->failure();
    const std::string nearIp = link->nearIp();
    // The host reaches the server across the link: not loopback, so TLS.
    startDevices(
        "0.0.0.0:0", [nearIp](const std::string& port) { return nearIp + ":" + port + "/v1/ws"; }, link->farExec(),
        nearIp);
    connect();
  }
  void TearDown() override {
    TwoProcessSessionTest::TearDown();
    link.reset();
  }

  // Cuts the link for `outage`, restores it, and reports the phases seen.
  std::vector<SessionPhase> cutFor(std::chrono::seconds outage) {
    std::vector<SessionPhase> seen{engine->phase()};
    auto watch = engine->observe([&] {
      if (seen.back() != engine->phase()) seen.push_back(engine->phase());
    });
    EXPECT_TRUE(link->cut());
    runLoopUntil([&] { return isFinal(engine->phase()); }, outage);
    EXPECT_TRUE(link->restore());
    return seen;
  }

  std::unique_ptr<test::ShapedLink> link;
};

TEST_F(CutLinkTest, ALinkCutForTenSecondsRecoversWithinTheReconnectionWindow) {
  const auto startedAt = engine->startedAt();
  ASSERT_TRUE(startedAt);
  auto seen = cutFor(10s);
  EXPECT_NE(std::find(seen.begin(), seen.end(), SessionPhase::reconnecting), seen.end())
      << "the client never noticed the cut";
  ASSERT_TRUE(
      runLoopUntil([&] { return engine->phase() == SessionPhase::connected || isFinal(engine->phase()); }, 25s));
  EXPECT_EQ(engine->phase(), SessionPhase::connected);
  EXPECT_EQ(engine->startedAt(), startedAt) << "the same session goes on";
  EXPECT_TRUE(framesKeepComing(20s)) << "the video did not come back";
  // The host went through the same window and came back too.
  EXPECT_TRUE(host.outputContains("phase reconnecting"));
  EXPECT_TRUE(
      runLoopUntil([&] { return std::count(host.lines().begin(), host.lines().end(), "phase connected") == 2; }, 10s))
      << "the host did not return to connected";
}

TEST_F(CutLinkTest, ALinkCutForFortySecondsEndsTheSessionOnBothSides) {
  auto seen = cutFor(40s);
  ASSERT_TRUE(runLoopUntil([&] { return isFinal(engine->phase()); }, 10s)) << toName(engine->phase());
  EXPECT_EQ(engine->phase(), SessionPhase::ended);
  EXPECT_EQ(engine->reason().value_or(""), "network");
  EXPECT_TRUE(host.waitForLine("phase ended network", 20s)) << "the host did not end";
}

}  // namespace
}  // namespace vx
