// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/controller_test_rig.h"

#include <glib.h>

#include "base/base64.h"
#include "base/errors.h"

namespace vx::test {

namespace {

const std::string kApiBase = "https://accounts.example.test/v1";

// The rig's one transport seen by each controller: a controller's disposal
// ends its own use, not the fake's record of requests, which outlives
// restarts.
class RestartableHttp : public HttpTransport {
 public:
  explicit RestartableHttp(std::shared_ptr<FakeHttpTransport> http) : http_(std::move(http)) {}
  Task<HttpResponse> send(HttpRequest request) override {
    if (disposed_) throw CancelledError("transport disposed");
    co_return co_await http_->send(std::move(request));
  }
  void dispose() override { disposed_ = true; }

 private:
  std::shared_ptr<FakeHttpTransport> http_;
  bool disposed_ = false;
};

// The base followed by "/me" gives "/me"; a URL with another base comes back whole and so matches
// no route keyed by a bare path.
std::string pathOf(const std::string& url) { return url.rfind(kApiBase, 0) == 0 ? url.substr(kApiBase.size()) : url; }

}  // namespace

ControllerTestRig::ControllerTestRig(VirtualScheduler& s) : sched(s) {
  auto log = stack->calls;
  native = std::make_shared<SessionNativeChannel>(log);
  appChannel = std::make_shared<SessionNativeChannel>(log);
  peerKeys = crypto->generateDeviceKeyPair();
  dir.write("os-release", "NAME=\"Ubuntu\"\nVERSION_ID=\"24.04\"\nPRETTY_NAME=\"Ubuntu 24.04 LTS\"\n");
  dir.write("machine-id", "0123456789abcdef0123456789abcdef\n");
  dir.write("net/.keep", "");
  http->fallback = [this](const HttpRequest& request) {
    // Looked up at request time, so a route set after make(), or replaced between two requests,
    // takes effect at once. The key has the form route() builds, such as "GET /me".
    auto it = routes_.find(request.method + " " + pathOf(request.url));
    if (it != routes_.end()) return FakeHttpTransport::Reply{it->second, nullptr};
    return FakeHttpTransport::Reply{FakeHttpTransport::json(200, Json::object()), nullptr};
  };
}

ControllerTestRig::~ControllerTestRig() {
  if (controller) controller->dispose();
  // Lets work stirred up by the disposal finish while routes_ and the fakes still exist; members
  // are destroyed only after this body.
  settle();
}

ControllerFacilities ControllerTestRig::facilities() {
  ControllerFacilities f;
  f.storeDeps = LocalStore::Deps{prefs, secrets, keyring, dir.file("config")};
  f.webSocketConnector = connector;
  f.signalingUrl = "ws://127.0.0.1:8787/v1/ws";
  f.signalingJitter = [] { return 0; };
  f.http = std::make_shared<RestartableHttp>(http);
  f.apiBaseUrl = kApiBase;
  f.inputChannel = native;
  f.appChannel = appChannel;
  f.windowManager = window;
  f.deepLinkSource = links;
  f.webrtc = stack;
  f.clipboard = clipboard;
  f.notify = std::make_shared<NotifyChannel>();
  f.provisioningConfigBase = dir.file("config");
  f.systemConfigPath = dir.file("etc/vexel.conf");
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

std::shared_ptr<AppController> ControllerTestRig::make() {
  // The old controller is disposed before the next one is created over the same store and
  // channels.
  if (controller) controller->dispose();
  controller = AppController::create(facilities());
  return controller;
}

std::shared_ptr<AppController> ControllerTestRig::start(const std::string& id, bool linked) {
  // Channels of earlier controllers count too: with one already there, the wait below ends at the
  // second. Without this count, last() could still be the previous controller's channel.
  std::size_t before = connector->channels().size();
  make();
  run(controller->init());
  settleUntil([&] { return connector->channels().size() > before; });
  connector->last().pushText(Json{{"t", "registered"},
                                  {"vx_id", id},
                                  {"device_token", "device-token-1"},
                                  {"linked", linked},
                                  {"trusted", false},
                                  {"trusted_reason", ""}}
                                 .dump());
  settleUntil([&] {
    return controller->identity().vxId() == id &&
           controller->identity().signalingStatus() == SignalingStatus::connected;
  });
  settle();
  return controller;
}

void ControllerTestRig::settle() {
  // Store writes finish on GLib's worker pool: nothing moving for a few
  // turns is not enough on a loaded machine, so quiet must last 15 ms.
  constexpr gint64 kQuietMicros = 15000;
  // After 10 real seconds settle() returns even if work keeps arriving.
  const gint64 limit = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  gint64 quietSince = g_get_monotonic_time();
  while (g_get_monotonic_time() < limit && g_get_monotonic_time() - quietSince < kQuietMicros) {
    // Must be read before runPosted() takes the queue, or a turn that did work could pass for a
    // quiet one.
    bool moved = sched.pendingPosted() > 0;
    sched.runPosted();
    sched.advance(std::chrono::microseconds(0));
    moved = g_main_context_iteration(nullptr, FALSE) || moved;
    if (moved) {
      quietSince = g_get_monotonic_time();
    } else {
      // A nap of 200 microseconds keeps idle turns from spinning; 15 ms of quiet is then at most
      // about 75 of them.
      g_usleep(200);
    }
  }
}

// Returns without a sign after 10 real seconds, so a caller that depends on pred must test it
// again, as run() does with done(). Unlike settle() it stops as soon as pred holds, which may
// leave other work queued.
void ControllerTestRig::settleUntil(const std::function<bool()>& pred) {
  gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (!pred() && g_get_monotonic_time() < end) {
    sched.runPosted();
    sched.advance(std::chrono::microseconds(0));
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
  }
}

void ControllerTestRig::advance(std::chrono::milliseconds d) {
  sched.advance(std::chrono::duration_cast<std::chrono::microseconds>(d));
  settle();
}

void ControllerTestRig::deliver(const SignalingMessage& message) {
  connector->last().pushText(message.encode());
  settle();
}

void ControllerTestRig::deliverRegistered(const std::string& id, const std::string& token, bool linked, bool trusted,
                                          const std::string& reason) {
  connector->last().pushText(Json{
      {"t", "registered"},
      {"vx_id", id},
      {"device_token", token},
      {"linked", linked},
      {"trusted", trusted},
      {"trusted_reason", reason}}.dump());
  settle();
}

std::vector<Json> ControllerTestRig::sent(const std::string& type) const {
  std::vector<Json> out;
  // Goes channel by channel, including those opened before a restart, so the result is the whole
  // history and not just the current controller's. With an empty type each frame matches, even one
  // without "t".
  for (const auto& channel : connector->channels()) {
    for (const auto& text : channel->sent()) {
      Json j = Json::parse(text);
      if (type.empty() || j.value("t", "") == type) out.push_back(j);
    }
  }
  return out;
}

IncomingMessage ControllerTestRig::request(const std::string& password, const std::string& peerId,
                                           std::vector<SessionRight> rights, const std::string& kind) {
  IncomingMessage m;
  // The counter belongs to the rig and is not reset by make(), so answersFor() can tell requests
  // apart across restarts.
  m.req = "req-" + std::to_string(nextReq_++);
  m.from = RemotePeer{peerId, "front desk", "FD", peerKeys.publicKeyBase64(), "linux"};
  m.rights = std::move(rights);
  Bytes nonce = crypto->randomNonce();
  // The proof covers the identifier being called, so it uses the controller's current one;
  // kLocalId stands in before make().
  std::string localId = controller ? controller->identity().vxId() : kLocalId;
  Bytes proof = kind == "trusted" ? Bytes{} : crypto->proof(peerId, localId, nonce, password);
  m.auth = ConnectAuth{kind, base64::encode(nonce), base64::encode(proof)};
  return m;
}

std::vector<Json> ControllerTestRig::answersFor(const std::string& req) const {
  std::vector<Json> out;
  for (const auto& a : sent("answer")) {
    if (a.value("req", "") == req) out.push_back(a);
  }
  return out;
}

std::vector<ConnectionLogEntry> ControllerTestRig::connectionLog() {
  return run(controller->store()->loadConnectionLog());
}

void ControllerTestRig::route(const std::string& method, const std::string& path, HttpResponse response) {
  // Replaces an earlier answer for the same method and path, and stays in place for repeated
  // requests.
  routes_[method + " " + path] = std::move(response);
}

void ControllerTestRig::routeError(const std::string& method, const std::string& path, int status,
                                   const std::string& code) {
  route(method, path, FakeHttpTransport::json(status, Json{{"code", code}, {"message", code}}));
}

std::vector<HttpRequest> ControllerTestRig::requestsTo(const std::string& method, const std::string& path) const {
  std::vector<HttpRequest> out;
  for (const auto& r : http->requests()) {
    if (r.method == method && pathOf(r.url) == path) out.push_back(r);
  }
  return out;
}

void ControllerTestRig::signIn(const std::string& displayName) {
  // Both routes must be in place before login() runs, or the fallback would answer with an empty
  // object. One user object serves both, so the two answers agree.
  Json user{{"id", "u1"},
            {"email", "a@example.test"},
            {"display_name", displayName},
            {"totp_enabled", false},
            {"locale", "en"}};
  route("POST", "/auth/login",
        FakeHttpTransport::json(200, Json{{"access_token", "acc"}, {"refresh_token", "ref"}, {"user", user}}));
  route("GET", "/me", FakeHttpTransport::json(200, user));
  run(controller->account().login("a@example.test", "secret"));
}

}  // namespace vx::test
