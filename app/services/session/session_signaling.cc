// The session's signaling traffic: messages routed by "req", remote
// descriptions and candidates, and the client's renegotiation.
#include <utility>

#include "base/log.h"
#include "app/services/session/sdp_h264_preference.h"
#include "app/services/session/session_engine.h"

namespace vx {

// The listener holds the engine weakly, so a message that arrives after the engine is gone is
// dropped instead of reaching a dead object.
void SessionEngine::subscribeSignaling() {
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  signalingSub_ = signaling_->messages().listen([weak](const SignalingMessage& m) {
    if (auto self = weak.lock()) self->onSignalingMessage(m);
  });
}

// Each branch compares req with requestId_ before acting, so traffic for another request changes
// nothing here.
void SessionEngine::onSignalingMessage(const SignalingMessage& m) {
  if (disposed_) return;
  if (const auto* answer = m.as<AnswerMessage>()) {
    if (answer->req != requestId_ || role_ != SessionRole::client) return;
    if (pendingAnswer_) pendingAnswer_->complete(*answer);
  } else if (const auto* error = m.as<ErrorMessage>()) {
    if (!error->req || *error->req != requestId_) return;
    // While the answer is still awaited, an error belongs to whoever waits on pendingAnswer_;
    // afterwards it ends the session itself, unless the phase is already final.
    if (pendingAnswer_ && !pendingAnswer_->isCompleted()) {
      pendingAnswer_->fail(*error);
    } else if (!isFinal(phase_)) {
      errorCode_ = error->code;
      fail(error->code);
    }
  } else if (const auto* sdp = m.as<SdpMessage>()) {
    if (sdp->req != requestId_) return;
    SdpDescription desc = sdp->desc;
    // The description is captured by value because m is only a reference and the operation may run
    // long after this handler returns.
    chainRemoteOp([this, desc] { return onRemoteSdp(desc); }, "vexel: " + roleName() + ": remote description failed: ");
  } else if (const auto* ice = m.as<IceMessage>()) {
    if (ice->req != requestId_) return;
    IceCandidate cand = ice->cand;
    chainRemoteOp([this, cand] { return addRemoteCandidate(cand); }, "");
  } else if (const auto* bye = m.as<ByeMessage>()) {
    if (bye->req != requestId_ || isFinal(phase_)) return;
    reason_ = bye->reason;
    spawn(end(bye->reason, false), "vexel: " + roleName() + ": end failed: ");
  }
}

// Remote descriptions and candidates run strictly one after another in arrival order: each
// operation waits for the completer of the one before and leaves its own as the new tail. With an
// offer followed by two candidates, the second candidate waits for the first, which waits for the
// offer.
void SessionEngine::chainRemoteOp(std::function<Task<void>()> op, std::string errorPrefix) {
  Completer<void> done;
  std::optional<Completer<void>> previous = std::exchange(remoteOpsTail_, done);
  // The first operation has no predecessor, so it gets an already completed one and need not wait.
  if (!previous) {
    previous.emplace();
    previous->complete();
  }
  spawn(runRemoteOp(*previous, done, std::move(op), std::move(errorPrefix)));
}

Task<void> SessionEngine::runRemoteOp(Completer<void> previous, Completer<void> done,
                                      std::function<Task<void>()> op, std::string errorPrefix) {
  auto self = shared_from_this();
  co_await previous;
  try {
    // Checked after the wait, because the engine may have been disposed while this operation was
    // queued.
    if (!disposed_) co_await op();
  } catch (const std::exception& e) {
    log(errorPrefix + e.what());
  }
  // Reached after a skipped or failed operation too; otherwise everything queued behind it would
  // wait forever.
  done.complete();
}

Task<void> SessionEngine::onRemoteSdp(SdpDescription desc) {
  auto self = shared_from_this();
  // The local copy keeps the peer connection alive across the awaits even if pc_ is cleared
  // meanwhile.
  auto pc = pc_;
  if (!pc) co_return;
  // Built before the co_await: GCC 12 destroys braced temporaries inside it twice.
  webrtc::SessionDescription remote{desc.type, desc.sdp};
  co_await pc->setRemoteDescription(std::move(remote));
  // Only a host answers, and only an offer; for a client the work ends once the description is
  // set. stopped() is asked again after each later suspension, before anything is sent.
  if (desc.type != "offer" || role_ != SessionRole::host || stopped()) co_return;
  webrtc::SessionDescription answer = co_await pc->createAnswer();
  co_await pc->setLocalDescription(answer);
  if (stopped()) co_return;
  sendSdp(answer);
}

Task<void> SessionEngine::addRemoteCandidate(IceCandidate c) {
  auto self = shared_from_this();
  auto pc = pc_;
  if (!pc) co_return;
  webrtc::IceCandidate candidate{c.candidate, c.sdpMid, std::nullopt};
  if (c.sdpMLineIndex) candidate.sdpMLineIndex = static_cast<int>(*c.sdpMLineIndex);
  try {
    co_await pc->addCandidate(std::move(candidate));
  } catch (const std::exception& e) {
    // Candidates that come before the remote description are not queued.
    log(LogLevel::kWarning, std::string("addCandidate failed: ") + e.what());
  }
}

// The description must leave first, then the flag is set, then the held candidates follow. With
// the flag still false, sendLocalCandidate would put them straight back into heldCandidates_.
void SessionEngine::sendSdp(const webrtc::SessionDescription& d) {
  if (!remotePeer_) return;
  signaling_->send(SdpMessage{requestId_, remotePeer_->vxId, SdpDescription{d.type, preferH264(d.sdp)}});
  localDescriptionSent_ = true;
  for (const IceCandidate& c : std::exchange(heldCandidates_, {})) sendLocalCandidate(c);
}

void SessionEngine::sendLocalCandidate(const IceCandidate& c) {
  if (!remotePeer_) return;
  if (!localDescriptionSent_) {
    heldCandidates_.push_back(c);
    return;
  }
  signaling_->send(IceMessage{requestId_, remotePeer_->vxId, c});
}

// Sends a fresh offer without waiting for the reply, which comes back through onRemoteSdp.
// renegotiating_ makes a second call return at once while an offer is being made, and it is
// cleared after a failure as well.
Task<void> SessionEngine::renegotiate() {
  auto self = shared_from_this();
  auto pc = pc_;
  if (!pc || !remotePeer_ || renegotiating_) co_return;
  renegotiating_ = true;
  try {
    webrtc::SessionDescription offer = co_await pc->createOffer();
    co_await pc->setLocalDescription(offer);
    if (!stopped()) sendSdp(offer);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("renegotiation failed: ") + e.what());
  }
  renegotiating_ = false;
}

}  // namespace vx
