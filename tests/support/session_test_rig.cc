// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/session_test_rig.h"

#include "base/base64.h"

namespace vx::test {

SessionTestRig::SessionTestRig(VirtualScheduler& s, SessionRole r) : sched(s), role(r) {
  signaling = SignalingClient::create("ws://127.0.0.1:8787/v1/ws", connector, [] { return 0; });
  native = std::make_shared<SessionNativeChannel>(stack->calls);
  injector = std::make_shared<InputInjector>(native);
  localKeys = crypto->generateDeviceKeyPair();
  remoteKeys = crypto->generateDeviceKeyPair();
  nonce = crypto->randomNonce();
}

SessionTestRig::~SessionTestRig() {
  // The engine goes before the signaling client it uses, and settle() then runs what both
  // disposals posted while the rig's members still exist.
  if (engine) engine->dispose();
  signaling->dispose();
  settle();
}

void SessionTestRig::registerSignaling(IceConfig ice) {
  RegisterMessage reg{localKeys.publicKeyBase64(), std::nullopt, "desk", "Debian 12", "1.0.0", true, "", false};
  auto result = signaling->connect(reg);
  // connect() has to come first: the reply is pushed into the connector's latest channel.
  connector->last().pushText(
      SignalingMessage(RegisteredMessage{localId, "tok", std::nullopt, std::move(ice), false, false, ""}).encode());
  settle();
}

SessionEngine::Params SessionTestRig::params() {
  SessionEngine::Params p;
  p.crypto = crypto;
  p.injector = injector;
  p.localId = localId;
  p.keyPair = localKeys;
  p.localName = "north office";
  p.role = role;
  p.signaling = signaling;
  p.webrtc = stack;
  p.clipboard = clipboard;
  p.audioEnabled = role == SessionRole::host;
  return p;
}

std::shared_ptr<SessionEngine> SessionTestRig::makeEngine() {
  engine = SessionEngine::create(params());
  return engine;
}

void SessionTestRig::settle() {
  // Work can post more work or zero-delay timers, hence the repeated rounds. At least five run (i
  // from 0 to 4) even if the queue looks empty, and 200 is the limit for work that keeps reposting
  // itself.
  for (int i = 0; i < 200; ++i) {
    sched.runPosted();
    sched.advance(std::chrono::microseconds(0));
    if (sched.pendingPosted() == 0 && i > 3) break;
  }
}

std::vector<Json> SessionTestRig::sent(const std::string& type) const {
  std::vector<Json> out;
  // Covers every channel the connector made, so frames from before a reconnect are included.
  for (const auto& channel : connector->channels()) {
    for (const auto& text : channel->sent()) {
      Json j = Json::parse(text);
      if (type.empty() || j.value("t", "") == type) out.push_back(j);
    }
  }
  return out;
}

void SessionTestRig::deliver(const SignalingMessage& message) {
  connector->last().pushText(message.encode());
  settle();
}

IncomingMessage SessionTestRig::incoming(std::vector<SessionRight> rights, const std::string& password) const {
  IncomingMessage m;
  m.req = "7d3c1f0e-1b2a-4c5d-8e9f-0a1b2c3d4e5f";
  m.from = RemotePeer{remoteId, "front desk", "FD", remoteKeys.publicKeyBase64(), "linux"};
  m.rights = std::move(rights);
  // The peer is the requester, so its id comes first. The nonce travels beside the proof, and the
  // same nonce feeds peerCipher().
  Bytes proof = crypto->proof(remoteId, localId, nonce, password);
  m.auth = ConnectAuth{"session", base64::encode(nonce), base64::encode(proof)};
  return m;
}

std::unique_ptr<SessionCipher> SessionTestRig::peerCipher() const {
  bool peerIsClient = role == SessionRole::host;
  // A client engine draws its own nonce: the one its request carried.
  Bytes requestNonce = nonce;
  // Takes the latest request's nonce. Before any connect was sent, the rig's own nonce is used,
  // and the resulting cipher will not match a later request.
  if (role == SessionRole::client) {
    auto connects = sent("connect");
    if (!connects.empty()) requestNonce = base64::decode(connects.back()["auth"]["nonce"].get<std::string>());
  }
  // Derived from the peer's point of view: its keys and id first, this device's second.
  return crypto->deriveSessionCipher(peerIsClient, remoteKeys, remoteId, localId,
                                     Bytes(localKeys.publicKey.begin(), localKeys.publicKey.end()), requestNonce);
}

Bytes SessionTestRig::encryptFromPeer(const Json& message) {
  // Kept between calls so that the counter goes on rising. The nonce is fixed at the first call,
  // so a client engine must have sent its request by then.
  if (!peerCipher_) {
    peerCipher_ = peerCipher();
    // In a two-engine test the real peer engine may already have sent
    // frames on the channel; the engine accepts only counters above those,
    // so the frames written here start well past them.
    for (int i = 0; i < kPeerCounterHeadStart; ++i) peerCipher_->encrypt({});
  }
  return peerCipher_->encryptText(message.dump());
}

Json SessionTestRig::decryptFromEngine(const Bytes& frame) const {
  // A separate cipher, which leaves the send counter of peerCipher_ alone.
  auto cipher = peerCipher();
  return Json::parse(cipher->decryptText(frame));
}

std::vector<Json> SessionTestRig::controlMessages(const FakeDataChannel& engineEnd, const std::string& type) const {
  auto cipher = peerCipher();
  std::vector<Json> out;
  // Decrypts every recorded frame before filtering, so the channel must hold only encrypted JSON
  // text from the current session.
  for (const auto& frame : engineEnd.sent()) {
    Json j = Json::parse(cipher->decryptText(frame));
    if (type.empty() || j.value("t", "") == type) out.push_back(j);
  }
  return out;
}

}  // namespace vx::test
