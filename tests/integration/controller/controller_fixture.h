// SPDX-License-Identifier: GPL-3.0-or-later
// Devices for the controller's integration tests: each is an AppController
// over its own temporary configuration directory (preferences file, secrets
// file, machine identifier), the real libsoup signaling and HTTP clients
// against the real vexel-server on loopback, and a fake WebRTC stack, so
// sessions are deterministic; linkPeers() joins a client's and a host's
// fake peer connections once both have exchanged their descriptions
// through the real service. Runs on the real GLib main loop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/account/http/soup_http_transport.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/storage/file_preferences.h"
#include "app/state/app_controller.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/fake_deep_link_source.h"
#include "tests/support/fake_keyring_probe.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/fake_webrtc_stack.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/session_native_channel.h"
#include "tests/support/temp_dir.h"

namespace vx::test {

using namespace std::chrono_literals;

// One installation. restart() is the same installation started again.
struct Device {
  // webrtc: the stack the sessions use; the fake one (`stack`) when null.
  // appChannel: the "com.vexel/app" channel; the recording one (`native`)
  // when null.
  Device(const std::string& name, const ServerProcess& server, std::shared_ptr<webrtc::WebRtcStack> webrtc = nullptr,
         std::shared_ptr<NativeChannel> appChannel = nullptr)
      : name(name), server(&server), webrtc(std::move(webrtc)), appChannel(std::move(appChannel)) {
    dir.write("machine-id", name + "-0123456789abcdef\n");
    dir.write("os-release", "PRETTY_NAME=\"" + name + "\"\nVERSION_ID=\"12\"\n");
    dir.write("net/.keep", "");
    start();
  }
  // The input channel reports one 1920x1080 monitor, as a host's would.
  void reportOneMonitor() {
    native->answers["listScreens"] = rt::MethodResult::success(rt::List{rt::Map{{"index", std::int64_t{0}},
                                                                                {"name", "screen"},
                                                                                {"width", std::int64_t{1920}},
                                                                                {"height", std::int64_t{1080}},
                                                                                {"primary", true},
                                                                                {"x", std::int64_t{0}},
                                                                                {"y", std::int64_t{0}}}});
  }
  ~Device() {
    if (controller) controller->dispose();
    runLoopFor(50ms);  // lets the close handshake go out
  }

  ControllerFacilities facilities() {
    ControllerFacilities f;
    f.storeDeps =
        LocalStore::Deps{FilePreferences::create(dir.file("data/prefs.json")), secrets, keyring, dir.file("config")};
    f.webSocketConnector = std::make_shared<SoupWebSocketConnector>();
    f.signalingUrl = server->signalingUrl();
    f.http = std::make_shared<SoupHttpTransport>();
    f.apiBaseUrl = server->baseUrl() + "/v1";
    f.inputChannel = native;
    f.appChannel = appChannel ? appChannel : native;
    f.windowManager = window;
    f.deepLinkSource = links;
    f.webrtc = webrtc ? webrtc : std::shared_ptr<webrtc::WebRtcStack>(stack);
    f.clipboard = clipboard;
    f.notify = std::make_shared<NotifyChannel>();
    f.provisioningConfigBase = dir.file("config");
    f.fileDirectories = FileTransferService::Directories{dir.file("downloads"), dir.file("documents")};
    f.devicePaths.osRelease = dir.file("os-release");
    f.devicePaths.osReleaseFallback = dir.file("none");
    f.devicePaths.lsbRelease = dir.file("none");
    f.devicePaths.machineId = dir.file("machine-id");
    f.devicePaths.netRoot = dir.file("net");
    f.devicePaths.userName = "";
    f.devicePaths.hostName = "";
    return f;
  }

  // Starts (or starts again) and waits for the service's registration.
  void start() {
    if (controller) controller->dispose();
    controller = AppController::create(facilities());
    auto init = controller->init();
    await(init, 15s);
    EXPECT_TRUE(runLoopUntil(
        [&] {
          return controller->identity().signalingStatus() == SignalingStatus::connected &&
                 !controller->identity().vxId().empty();
        },
        15s))
        << name << " did not register";
  }
  void stop() {
    controller->dispose();
    runLoopFor(100ms);
  }

  AppController& operator*() const { return *controller; }
  AppController* operator->() const { return controller.get(); }

  std::vector<ConnectionLogEntry> log(const std::string& event) const {
    auto task = controller->store()->loadConnectionLog();
    std::vector<ConnectionLogEntry> out;
    for (auto& e : await(task)) {
      if (e.event == event) out.push_back(e);
    }
    return out;
  }

  std::string name;
  const ServerProcess* server;
  TempDir dir;
  std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
  std::shared_ptr<FakeKeyringProbe> keyring = std::make_shared<FakeKeyringProbe>(false);
  std::shared_ptr<webrtc::WebRtcStack> webrtc;
  std::shared_ptr<NativeChannel> appChannel;
  std::shared_ptr<FakeWebRtcStack> stack = std::make_shared<FakeWebRtcStack>();
  std::shared_ptr<SessionNativeChannel> native = std::make_shared<SessionNativeChannel>(stack->calls);
  std::shared_ptr<FakeWindowManager> window = std::make_shared<FakeWindowManager>();
  std::shared_ptr<FakeDeepLinkSource> links = std::make_shared<FakeDeepLinkSource>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<AppController> controller;
};

class ControllerServerTest : public ::testing::Test {
 protected:
  void SetUp() override { startServer(); }

  void startServer(const std::string& port = "0") {
    ASSERT_TRUE(
        server.start({"--listen=127.0.0.1:" + port, "--db=" + serverDir.file("vexel.db"), "--connect-rate=1000",
                      "--host-rate=1000", "--message-rate=1000", "--register-rate=1000", "--auth-failures=1000"}))
        << "vexel-server did not start";
  }
  void restartServer() {
    const std::string url = server.baseUrl();
    const std::string port = url.substr(url.rfind(':') + 1);
    server.stop();
    startServer(port);
  }

  // Waits until both sides have a peer connection with the other's
  // description applied, then joins them: the data channels open and both
  // connections report connected.
  static bool linkPeers(Device& client, Device& host) {
    bool ready = runLoopUntil(
        [&] {
          // The newest connections, not yet joined: an earlier session's
          // stay in the list.
          return !client.stack->peers.empty() && !host.stack->peers.empty() &&
                 !client.stack->pc().remoteDescriptions.empty() && !host.stack->pc().remoteDescriptions.empty() &&
                 client.stack->pc().connectionState() == webrtc::PeerConnectionState::newState &&
                 host.stack->pc().connectionState() == webrtc::PeerConnectionState::newState;
        },
        15s);
    if (!ready) return false;
    FakePeerConnection::link(client.stack->pc(), host.stack->pc());
    return true;
  }

  static bool waitPhase(const std::shared_ptr<SessionEngine>& e, SessionPhase p,
                        std::chrono::milliseconds limit = 15s) {
    return runLoopUntil([&] { return e->phase() == p; }, limit);
  }

  // A client session from `client` to `host` that ended in failure; its code.
  static std::string refusalOf(Device& client, Device& host, const std::string& password) {
    auto task = client->sessions().connectTo(host->identity().vxId(), password);
    auto engine = await(task);
    if (!runLoopUntil([&] { return isFinal(engine->phase()); }, 20s))
      return "<still " + std::string(toName(engine->phase())) + ">";
    std::string code = engine->errorCode().value_or("<none>");
    client->sessions().removeSession(engine);
    return code;
  }

  LogCapture logs;
  TempDir serverDir;
  ServerProcess server;
};

}  // namespace vx::test
