// SPDX-License-Identifier: GPL-3.0-or-later
// SessionTestRig: one session engine with everything around it faked: the
// signaling client over a fake WebSocket (registered on demand), the
// WebRTC stack, the input channel behind a real InputInjector, the
// clipboard, and the peer's key pair, so that a test can play the other
// side: read what the engine sent, deliver what the peer would send, and
// encrypt or decrypt control frames with the peer's cipher. Time is the
// virtual scheduler the test installed. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/crypto/crypto_service.h"
#include "app/services/session/session_engine.h"
#include "base/virtual_scheduler.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/fake_web_socket_connector.h"
#include "tests/support/fake_webrtc_stack.h"
#include "tests/support/session_native_channel.h"

namespace vx::test {

class SessionTestRig {
 public:
  static constexpr const char* kLocalId = "111111118";
  static constexpr const char* kRemoteId = "222222226";

  SessionTestRig(VirtualScheduler& sched, SessionRole role);
  ~SessionTestRig();

  // Connects the signaling client and completes its registration.
  void registerSignaling(IceConfig ice = IceConfig{});
  std::shared_ptr<SessionEngine> makeEngine();
  SessionEngine::Params params();

  // Runs posted work and zero-delay timers until nothing is left to do.
  void settle();
  // Frames the engine sent through signaling, parsed, of one "t" (all when "").
  std::vector<Json> sent(const std::string& type = "") const;
  // Delivers a message from the service, then settles.
  void deliver(const SignalingMessage& message);

  // Host side: the request as the service delivers it, from the peer.
  IncomingMessage incoming(std::vector<SessionRight> rights, const std::string& password = "") const;
  // The peer's cipher for the session with this request nonce.
  std::unique_ptr<SessionCipher> peerCipher() const;
  // Peer-side control frames, with counters from kPeerCounterHeadStart on.
  static constexpr int kPeerCounterHeadStart = 4096;
  Bytes encryptFromPeer(const Json& message);
  Json decryptFromEngine(const Bytes& frame) const;
  // Messages the engine sent on its end of a channel, decrypted.
  std::vector<Json> controlMessages(const FakeDataChannel& engineEnd, const std::string& type = "") const;

  VirtualScheduler& sched;
  SessionRole role;
  // This device and the peer (set before makeEngine() to play another pair).
  std::string localId = kLocalId;
  std::string remoteId = kRemoteId;
  std::shared_ptr<FakeWebSocketConnector> connector = std::make_shared<FakeWebSocketConnector>();
  std::shared_ptr<SignalingClient> signaling;
  std::shared_ptr<FakeWebRtcStack> stack = std::make_shared<FakeWebRtcStack>();
  std::shared_ptr<SessionNativeChannel> native;
  std::shared_ptr<InputInjector> injector;
  std::shared_ptr<CryptoService> crypto = std::make_shared<CryptoService>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  DeviceKeyPair localKeys;
  DeviceKeyPair remoteKeys;
  Bytes nonce;  // the request nonce (host side: the one in incoming())
  std::shared_ptr<SessionEngine> engine;

 private:
  std::unique_ptr<SessionCipher> peerCipher_;
};

}  // namespace vx::test
