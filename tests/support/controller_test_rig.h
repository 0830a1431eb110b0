// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerTestRig: one device for application-controller tests, with every
// seam faked: preferences and secrets in memory (secrets file and exports
// in a temporary directory), the signaling service behind a fake WebSocket,
// the account service behind a scripted HTTP transport, the input channel,
// the window, the deep-link source, the WebRTC stack and the clipboard.
// make() builds a controller over the rig's seams; a second make() is the
// same device after a restart (same store). Time is the virtual scheduler
// the test installed; real file I/O completes through the GLib main
// context, which settle() iterates too. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/app_controller.h"
#include "base/virtual_scheduler.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/fake_deep_link_source.h"
#include "tests/support/fake_http_transport.h"
#include "tests/support/fake_keyring_probe.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/fake_web_socket_connector.h"
#include "tests/support/fake_webrtc_stack.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/session_native_channel.h"
#include "tests/support/temp_dir.h"

namespace vx::test {

class ControllerTestRig {
 public:
  static constexpr const char* kLocalId = "123456782";
  static constexpr const char* kPeerId = "111111118";
  static constexpr const char* kOtherPeerId = "222222226";

  explicit ControllerTestRig(VirtualScheduler& sched);
  ~ControllerTestRig();

  ControllerFacilities facilities();
  // A controller over this rig's seams (kept in `controller`).
  std::shared_ptr<AppController> make();
  // make(), init() and the service's "registered" answer with `id`.
  std::shared_ptr<AppController> start(const std::string& id = kLocalId, bool linked = false);

  // Runs posted work, zero-delay timers and GLib I/O completions until
  // nothing moves any more.
  void settle();
  // Advances the virtual clock by d (firing timers), then settles.
  void advance(std::chrono::milliseconds d);
  // Settles until `task` is done and returns its outcome (rethrows).
  template <typename T>
  T run(Task<T> task) {
    settleUntil([&] { return task.done(); });
    if (!task.done()) throw std::runtime_error("test: task is still waiting");
    struct Get {
      static Task<T> get(Task<T>& t) { co_return co_await std::move(t); }
    };
    auto got = Get::get(task);
    settle();
    if constexpr (std::is_void_v<T>) {
      got.await_resume();
    } else {
      return got.await_resume();
    }
  }
  void settleUntil(const std::function<bool()>& pred);

  // Signaling as the service would speak it.
  void deliver(const SignalingMessage& message);
  // A "registered" frame with the account-trust keys the record does not write.
  void deliverRegistered(const std::string& id, const std::string& token, bool linked = false, bool trusted = false,
                         const std::string& reason = "");
  std::vector<Json> sent(const std::string& type = "") const;
  // A request from `peerId` proven with `password` (kind "session"), or a
  // "trusted" request with an empty proof when kind is "trusted".
  IncomingMessage request(const std::string& password, const std::string& peerId = kPeerId,
                          std::vector<SessionRight> rights = {SessionRight::control, SessionRight::files},
                          const std::string& kind = "session");
  // The "answer" frames sent for a request identifier.
  std::vector<Json> answersFor(const std::string& req) const;
  // The connection log as stored.
  std::vector<ConnectionLogEntry> connectionLog();

  // The account service: answers by method and path (after the "/v1"
  // base); unscripted requests get 200 with {}.
  void route(const std::string& method, const std::string& path, HttpResponse response);
  void routeError(const std::string& method, const std::string& path, int status, const std::string& code);
  std::vector<HttpRequest> requestsTo(const std::string& method, const std::string& path) const;
  // Signs the controller in through the fake service ("acc" token pair).
  void signIn(const std::string& displayName = "Helpdesk");

  VirtualScheduler& sched;
  TempDir dir;
  std::shared_ptr<FakePreferences> prefs = std::make_shared<FakePreferences>();
  std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
  std::shared_ptr<FakeKeyringProbe> keyring = std::make_shared<FakeKeyringProbe>(false);
  std::shared_ptr<FakeWebSocketConnector> connector = std::make_shared<FakeWebSocketConnector>();
  std::shared_ptr<FakeHttpTransport> http = std::make_shared<FakeHttpTransport>();
  std::shared_ptr<FakeWebRtcStack> stack = std::make_shared<FakeWebRtcStack>();
  std::shared_ptr<SessionNativeChannel> native;
  std::shared_ptr<SessionNativeChannel> appChannel;
  std::shared_ptr<FakeWindowManager> window = std::make_shared<FakeWindowManager>();
  std::shared_ptr<FakeDeepLinkSource> links = std::make_shared<FakeDeepLinkSource>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<CryptoService> crypto = std::make_shared<CryptoService>();
  DeviceKeyPair peerKeys;
  std::shared_ptr<AppController> controller;

 private:
  std::map<std::string, HttpResponse> routes_;
  int nextReq_ = 1;
};

}  // namespace vx::test
