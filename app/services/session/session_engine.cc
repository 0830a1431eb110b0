// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/session_engine.h"

#include <algorithm>

#include "app/services/session/control/session_control.h"
#include "base/base64.h"
#include "base/scheduler.h"

namespace vx {

// Holds an engine's construction, its state changes and the wiring of its parts. The engine owns
// the state, and each part reaches it only through a weak reference to one private face. Building
// takes two steps because those references come from shared_from_this(), which throws until a
// shared_ptr owns the engine. State changes end in notify(), which falls silent once disposed_ is
// set. The key and proof checks serve the start of a session.
std::shared_ptr<SessionEngine> SessionEngine::create(Params params) {
  auto engine = std::shared_ptr<SessionEngine>(new SessionEngine(std::move(params)));
  engine->buildParts();
  return engine;
}

SessionEngine::SessionEngine(Params p)
    : crypto_(std::move(p.crypto)),
      injector_(std::move(p.injector)),
      localId_(std::move(p.localId)),
      keyPair_(p.keyPair),
      localName_(std::move(p.localName)),
      localPlatform_(std::move(p.localPlatform)),
      signaling_(std::move(p.signaling)),
      stack_(std::move(p.webrtc)),
      clipboard_(std::move(p.clipboard)),
      audioEnabled_(p.audioEnabled),
      deviceTokenForLink_(std::move(p.deviceTokenForLink)),
      onLinkedByPeer_(std::move(p.onLinkedByPeer)),
      defaultIce_(std::move(p.defaultIce)),
      fileDirectories_(std::move(p.fileDirectories)),
      ice_(defaultIce_),
      control_(SessionControl::create(*this)) {
  // The initialiser list has already run, so role() does not give the requested role yet while
  // SessionControl::create() runs.
  state_.role = p.role;
}

template <typename Face>
std::weak_ptr<Face> SessionEngine::weakAs() {
  // The faces are private bases: the conversion is spelled out here, where
  // it is allowed, and shares the engine's ownership.
  std::shared_ptr<SessionEngine> self = shared_from_this();
  // The pointer shares the engine's reference count but points at the face. Only a weak reference
  // leaves the function, so a part never keeps the engine alive.
  return std::shared_ptr<Face>(self, static_cast<Face*>(self.get()));
}

void SessionEngine::buildParts() {
  peerLink_ = PeerLink::create(signaling_, weakAs<PeerLink::Session>());
  statsFeed_ = StatsFeed::create(state_.role == SessionRole::host, weakAs<StatsFeed::Session>());
  cursorFeed_ = CursorFeed::create(injector_, weakAs<CursorFeed::Session>());
  clipboardSync_ = ClipboardSync::create(clipboard_, weakAs<ClipboardSync::Session>());
  hostMedia_ = HostMedia::create(stack_, injector_, audioEnabled_, weakAs<MediaSession>());
  clientMedia_ = ClientMedia::create(stack_, weakAs<MediaSession>());
  recording_ = SessionRecording::create(stack_, weakAs<RecordingSession>());
}

SessionEngine::~SessionEngine() {
  // The protocol's pending work may outlive the engine: it must not reach
  // the engine from now on.
  control_->dispose();
  // Whatever was not released by dispose() goes now; nothing may run later.
  if (cipher_) cipher_->dispose();
}

bool SessionEngine::canControl() const { return hasRight(SessionRight::control) && !state_.viewOnly; }

bool SessionEngine::controlUnavailable() const {
  // A closed control channel is not reported at once: the answer stays false until
  // controlWatchExpired is set.
  if (state_.phase == SessionPhase::connected && canControl() && !state_.controlOpen) return state_.controlWatchExpired;
  return false;
}

std::chrono::microseconds SessionEngine::elapsed() const {
  if (!state_.startedAt) return std::chrono::microseconds(0);
  std::int64_t end = state_.endedAt ? state_.endedAt->micros() : DateTime::now().micros();
  // The wall clock can be set back during a session. A start at 5,000,000 and an end at 4,000,000
  // give 0, not -1,000,000.
  return std::chrono::microseconds(std::max<std::int64_t>(0, end - state_.startedAt->micros()));
}

void SessionEngine::setViewOnly(bool value) {
  if (state_.viewOnly == value) return;
  state_.viewOnly = value;
  notify();
}

void SessionEngine::setClipboardSharing(bool allowed) {
  if (state_.role != SessionRole::client || state_.clipboardSharing == allowed) return;
  state_.clipboardSharing = allowed;
  if (!allowed) {
    clipboardSync_->stop();
  } else if (state_.phase == SessionPhase::connected || state_.phase == SessionPhase::reconnecting) {
    // In any other phase only the flag changes.
    startClipboardSync();
  }
  notify();
}

void SessionEngine::startClipboardSync() {
  // Stopping first means a call made without the needed rights leaves the sync off rather than
  // running as before.
  clipboardSync_->stop();
  if (!(hasRight(SessionRight::clipboard) || hasRight(SessionRight::control))) return;
  // The client's clipboard goes to the host only when the user allowed it.
  if (state_.role == SessionRole::client && !state_.clipboardSharing) return;
  clipboardSync_->start();
}

void SessionEngine::setPhase(SessionPhase p) {
  // After dispose() the phase is frozen, and setting the current phase again notifies nobody.
  if (disposed_ || state_.phase == p) return;
  state_.phase = p;
  notify();
}

void SessionEngine::notify() {
  if (!disposed_) notifyListeners();
}

IceConfig SessionEngine::iceFromSignaling() const {
  if (signaling_ && signaling_->lastRegistered()) return signaling_->lastRegistered()->ice;
  return defaultIce_;
}

// Needs the role, remote peer, nonce and remote public key to be set beforehand, as startAsHost
// does.
void SessionEngine::deriveKeys() {
  bool isClient = state_.role == SessionRole::client;
  std::string remoteId = state_.remotePeer ? state_.remotePeer->vxId : std::string();
  if (nonce_.size() != CryptoService::kNonceSize) throw CryptoError("request nonce must be 16 bytes");
  std::unique_ptr<SessionCipher> cipher =
      crypto_->deriveSessionCipher(isClient, keyPair_, localId_, remoteId, remotePublicKey_, nonce_);
  // The client's key goes first on both sides, so both show the same code.
  std::string code = isClient ? crypto_->fingerprint(keyPair_.publicKey, remotePublicKey_)
                              : crypto_->fingerprint(remotePublicKey_, keyPair_.publicKey);
  // Members are assigned only after every step that may throw, so a failure leaves the previous
  // cipher and fingerprint in place.
  cipher_ = std::shared_ptr<SessionCipher>(std::move(cipher));
  state_.fingerprint = std::move(code);
}

bool SessionEngine::isWellFormedRequest(const IncomingMessage& incoming) {
  const auto nonce = base64::decodeStrict(incoming.auth.nonce);
  const auto key = base64::decodeStrict(incoming.from.pubkey);
  // The order matters: each decoded value is tested for presence before its size is read. A nonce
  // that decodes to 15 bytes gives false, not an exception.
  return nonce && nonce->size() == CryptoService::kNonceSize && key && key->size() == 32;
}

Task<ProofResult> SessionEngine::verifyIncoming(IncomingMessage incoming, std::optional<std::string> permanentHash,
                                                std::string sessionPassword) {
  if (incoming.auth.kind == "trusted") co_return ProofResult::trusted;
  Bytes nonce = base64::decode(incoming.auth.nonce);
  Bytes proof = base64::decode(incoming.auth.proof);
  const std::string& clientId = incoming.from.vxId;
  // The session password is tried first, so a proof that fits both passwords is reported as
  // session.
  if (crypto_->verifyProof(proof, clientId, localId_, nonce, sessionPassword)) co_return ProofResult::session;
  // 64 hexadecimal digits make a 32-byte hash; a stored value of any other length is skipped.
  if (permanentHash && permanentHash->size() == 64) {
    try {
      Bytes expected = crypto_->proofFromKeyHash(clientId, localId_, CryptoService::hexToBytes(*permanentHash), nonce);
      // The comparison time does not reveal how many leading bytes matched.
      if (CryptoService::constantTimeEquals(expected, proof)) co_return ProofResult::permanent;
    } catch (const std::invalid_argument&) {
      // A stored hash that is not hexadecimal proves nothing.
    }
  }
  co_return ProofResult::invalid;
}

void SessionEngine::refuse(const IncomingMessage& incoming, const std::string& reason, std::int64_t retryAfter) {
  signaling_->send(AnswerMessage{incoming.req, false, {}, reason, std::nullopt, retryAfter});
}

void SessionEngine::dispose() {
  if (disposed_) return;
  // Set before the teardown, so changes reported by the parts while they close no longer reach
  // observers.
  disposed_ = true;
  control_->dispose();
  // The clean-up is a coroutine that is not awaited here, so the lines below may run before it has
  // finished.
  spawn(cleanup(), "vexel: " + roleName() + ": clean-up failed: ");
  events_.close();
  screenshots_.close();
  clientMedia_->dispose();
  hostMedia_->dispose();
  filesChanges_.cancel();
}

}  // namespace vx
