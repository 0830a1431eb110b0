#include "app/services/session/session_engine.h"

#include <algorithm>

#include "base/scheduler.h"
#include "base/base64.h"
#include "app/services/session/control/session_control.h"
#include "app/services/session/session_control_link.h"

namespace vx {

std::shared_ptr<SessionEngine> SessionEngine::create(Params params) {
  return std::shared_ptr<SessionEngine>(new SessionEngine(std::move(params)));
}

SessionEngine::SessionEngine(Params p)
    : crypto_(std::move(p.crypto)),
      injector_(std::move(p.injector)),
      localId_(std::move(p.localId)),
      keyPair_(p.keyPair),
      localName_(std::move(p.localName)),
      localPlatform_(std::move(p.localPlatform)),
      role_(p.role),
      signaling_(std::move(p.signaling)),
      stack_(std::move(p.webrtc)),
      clipboard_(std::move(p.clipboard)),
      audioEnabled_(p.audioEnabled),
      deviceTokenForLink_(std::move(p.deviceTokenForLink)),
      onLinkedByPeer_(std::move(p.onLinkedByPeer)),
      defaultIce_(std::move(p.defaultIce)),
      fileDirectories_(std::move(p.fileDirectories)),
      ice_(defaultIce_),
      controlLink_(std::make_unique<SessionControlLink>(*this)),
      control_(SessionControl::create(*controlLink_)) {}

SessionEngine::~SessionEngine() {
  // The protocol's pending work may outlive the engine: it must not reach
  // the link from now on.
  control_->dispose();
  // Whatever was not released by dispose() goes now; nothing may run later.
  if (cipher_) cipher_->dispose();
}

bool SessionEngine::hasRight(SessionRight r) const {
  return std::find(rights_.begin(), rights_.end(), r) != rights_.end();
}

std::vector<SessionRight> SessionEngine::withinRequest(const std::vector<SessionRight>& granted) const {
  std::vector<SessionRight> out;
  for (SessionRight r : granted) {
    bool asked = std::find(requestedRights_.begin(), requestedRights_.end(), r) != requestedRights_.end();
    if (asked && std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  }
  return out;
}

bool SessionEngine::canControl() const { return hasRight(SessionRight::control) && !viewOnly_; }

bool SessionEngine::controlUnavailable() const {
  if (phase_ == SessionPhase::connected && canControl() && !controlOpen_) return controlWatchExpired_;
  return false;
}

std::chrono::microseconds SessionEngine::elapsed() const {
  if (!startedAt_) return std::chrono::microseconds(0);
  std::int64_t end = endedAt_ ? endedAt_->micros() : DateTime::now().micros();
  return std::chrono::microseconds(std::max<std::int64_t>(0, end - startedAt_->micros()));
}

void SessionEngine::setViewOnly(bool value) {
  if (viewOnly_ == value) return;
  viewOnly_ = value;
  notify();
}

void SessionEngine::setClipboardSharing(bool allowed) {
  if (role_ != SessionRole::client || clipboardSharing_ == allowed) return;
  clipboardSharing_ = allowed;
  if (!allowed) {
    clipboardTimer_.cancel();
  } else if (phase_ == SessionPhase::connected || phase_ == SessionPhase::reconnecting) {
    startClipboardSync();
  }
  notify();
}

void SessionEngine::setPhase(SessionPhase p) {
  if (disposed_ || phase_ == p) return;
  phase_ = p;
  notify();
}

void SessionEngine::notify() {
  if (!disposed_) notifyListeners();
}

IceConfig SessionEngine::iceFromSignaling() const {
  if (signaling_ && signaling_->lastRegistered()) return signaling_->lastRegistered()->ice;
  return defaultIce_;
}

void SessionEngine::deriveKeys() {
  bool isClient = role_ == SessionRole::client;
  std::string remoteId = remotePeer_ ? remotePeer_->vxId : std::string();
  if (nonce_.size() != CryptoService::kNonceSize) throw CryptoError("request nonce must be 16 bytes");
  std::unique_ptr<SessionCipher> cipher =
      crypto_->deriveSessionCipher(isClient, keyPair_, localId_, remoteId, remotePublicKey_, nonce_);
  // The client's key goes first on both sides, so both show the same code.
  std::string code = isClient ? crypto_->fingerprint(keyPair_.publicKey, remotePublicKey_)
                              : crypto_->fingerprint(remotePublicKey_, keyPair_.publicKey);
  cipher_ = std::shared_ptr<SessionCipher>(std::move(cipher));
  fingerprint_ = std::move(code);
}

bool SessionEngine::isWellFormedRequest(const IncomingMessage& incoming) {
  const auto nonce = base64::decodeStrict(incoming.auth.nonce);
  const auto key = base64::decodeStrict(incoming.from.pubkey);
  return nonce && nonce->size() == CryptoService::kNonceSize && key && key->size() == 32;
}

Task<ProofResult> SessionEngine::verifyIncoming(IncomingMessage incoming, std::optional<std::string> permanentHash,
                                                std::string sessionPassword) {
  if (incoming.auth.kind == "trusted") co_return ProofResult::trusted;
  Bytes nonce = base64::decode(incoming.auth.nonce);
  Bytes proof = base64::decode(incoming.auth.proof);
  const std::string& clientId = incoming.from.vxId;
  if (crypto_->verifyProof(proof, clientId, localId_, nonce, sessionPassword)) co_return ProofResult::session;
  if (permanentHash && permanentHash->size() == 64) {
    try {
      Bytes expected = crypto_->proofFromKeyHash(clientId, localId_, CryptoService::hexToBytes(*permanentHash), nonce);
      if (CryptoService::constantTimeEquals(expected, proof)) co_return ProofResult::permanent;
    } catch (const std::invalid_argument&) {
      // A stored hash that is not hexadecimal proves nothing.
    }
  }
  co_return ProofResult::invalid;
}

void SessionEngine::refuse(const IncomingMessage& incoming, const std::string& reason) {
  signaling_->send(AnswerMessage{incoming.req, false, {}, reason, std::nullopt});
}

void SessionEngine::dispose() {
  if (disposed_) return;
  disposed_ = true;
  control_->dispose();
  spawn(cleanup(), "vexel: " + roleName() + ": clean-up failed: ");
  events_.close();
  screenshots_.close();
  if (screenRenderer_) screenRenderer_->dispose();
  if (cameraRenderer_) cameraRenderer_->dispose();
  filesChanges_.cancel();
}

}  // namespace vx
