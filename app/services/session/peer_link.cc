// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/peer_link.h"

#include <utility>

#include "app/services/session/sdp_h264_preference.h"
#include "base/errors.h"
#include "base/log.h"

namespace vx {

// Routes the signaling messages of one request to the waiting answer, the peer connection or the
// session's ending, and sends this side's SDP and ICE. Remote descriptions and candidates are
// queued on remoteOps_ in order of arrival, so a candidate that follows an offer is applied after
// it. Local candidates wait in heldCandidates_ until sendDescription() has run, which is why
// newPeerConnection() has to come before anything of a new connection is sent. The session can end
// during an await, so it is checked again before a description goes out.
std::shared_ptr<PeerLink> PeerLink::create(std::shared_ptr<SignalingClient> signaling, std::weak_ptr<Session> session) {
  return std::shared_ptr<PeerLink>(new PeerLink(std::move(signaling), std::move(session)));
}

PeerLink::PeerLink(std::shared_ptr<SignalingClient> signaling, std::weak_ptr<Session> session)
    : signaling_(std::move(signaling)), session_(std::move(session)) {}

void PeerLink::listen() {
  // A strong pointer in the callback would let the link's own subscription keep it alive.
  std::weak_ptr<PeerLink> weak = weak_from_this();
  subscription_ = signaling_->messages().listen([weak](const SignalingMessage& m) {
    if (auto self = weak.lock()) self->onMessage(m);
  });
}

void PeerLink::close() {
  subscription_.cancel();
  if (pendingAnswer_) pendingAnswer_->fail(CancelledError("session ended"));
}

Completer<AnswerMessage> PeerLink::expectAnswer() {
  Completer<AnswerMessage> answer;
  // Must be in place before the request is sent: onMessage() drops an answer that finds nobody
  // waiting.
  pendingAnswer_ = answer;
  return answer;
}

void PeerLink::onMessage(const SignalingMessage& m) {
  auto session = session_.lock();
  if (!session || session->disposed()) return;
  const SessionState& state = session->state();
  const std::string roleName(toName(state.role));
  if (const auto* answer = m.as<AnswerMessage>()) {
    if (answer->req != state.requestId || state.role != SessionRole::client) return;
    if (pendingAnswer_) pendingAnswer_->complete(*answer);
  } else if (const auto* error = m.as<ErrorMessage>()) {
    // An error without a request id cannot be matched to this session and is ignored.
    if (!error->req || *error->req != state.requestId) return;
    // While the client still waits, the error goes to the waiter; otherwise it fails the session,
    // unless that is already over.
    if (pendingAnswer_ && !pendingAnswer_->isCompleted()) {
      pendingAnswer_->fail(*error);
    } else if (!isFinal(state.phase)) {
      session->signalingFailed(error->code);
    }
  } else if (const auto* sdp = m.as<SdpMessage>()) {
    if (sdp->req != state.requestId) return;
    // Copied because the operation may run after the message is gone.
    SdpDescription desc = sdp->desc;
    remoteOps_.add([self = shared_from_this(), desc] { return self->applyRemoteDescription(desc); },
                   "vexel: " + roleName + ": remote description failed: ");
  } else if (const auto* ice = m.as<IceMessage>()) {
    if (ice->req != state.requestId) return;
    IceCandidate cand = ice->cand;
    remoteOps_.add([self = shared_from_this(), cand] { return self->addRemoteCandidate(cand); }, "");
  } else if (const auto* bye = m.as<ByeMessage>()) {
    // A "bye" after the end is dropped, so the ending is not reported a second time.
    if (bye->req != state.requestId || isFinal(state.phase)) return;
    session->peerLeft(bye->reason);
  }
}

Task<void> PeerLink::applyRemoteDescription(SdpDescription desc) {
  auto self = shared_from_this();
  auto session = session_.lock();
  if (!session || session->disposed()) co_return;
  auto pc = session->peerConnection();
  if (!pc) co_return;
  // Built before the co_await: GCC 12 destroys braced temporaries inside it twice.
  webrtc::SessionDescription remote{desc.type, desc.sdp};
  co_await pc->setRemoteDescription(std::move(remote));
  // Only a host answers, and only an offer; for a client the work ends once the host's answer is
  // applied.
  if (desc.type != "offer" || session->state().role != SessionRole::host || session->stopped()) co_return;
  webrtc::SessionDescription answer = co_await pc->createAnswer();
  // Candidates gathered from here on are held until sendDescription() below has sent the answer.
  co_await pc->setLocalDescription(answer);
  if (session->stopped()) co_return;
  sendDescription(answer);
}

Task<void> PeerLink::addRemoteCandidate(IceCandidate c) {
  auto self = shared_from_this();
  auto session = session_.lock();
  if (!session || session->disposed()) co_return;
  auto pc = session->peerConnection();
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

void PeerLink::newPeerConnection() {
  localDescriptionSent_ = false;
  heldCandidates_.clear();
}

void PeerLink::sendDescription(const webrtc::SessionDescription& d) {
  auto session = session_.lock();
  if (!session || !session->state().remotePeer) return;
  const SessionState& state = session->state();
  // The H.264 preference changes only the text that is sent; the local description was set from
  // the unchanged SDP.
  signaling_->send(SdpMessage{state.requestId, state.remotePeer->vxId, SdpDescription{d.type, preferH264(d.sdp)}});
  // Set before the loop, or sendCandidate() would put each candidate back on hold.
  localDescriptionSent_ = true;
  for (const IceCandidate& c : std::exchange(heldCandidates_, {})) sendCandidate(c);
}

void PeerLink::sendCandidate(const IceCandidate& c) {
  auto session = session_.lock();
  if (!session || !session->state().remotePeer) return;
  if (!localDescriptionSent_) {
    heldCandidates_.push_back(c);
    return;
  }
  const SessionState& state = session->state();
  signaling_->send(IceMessage{state.requestId, state.remotePeer->vxId, c});
}

Task<void> PeerLink::renegotiate() {
  auto self = shared_from_this();
  auto session = session_.lock();
  auto pc = session ? session->peerConnection() : nullptr;
  if (!pc || !session->state().remotePeer || renegotiating_) co_return;
  // Stays set across the awaits, so a call arriving meanwhile returns at the check above.
  renegotiating_ = true;
  try {
    webrtc::SessionDescription offer = co_await pc->createOffer();
    co_await pc->setLocalDescription(offer);
    if (!session->stopped()) sendDescription(offer);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("renegotiation failed: ") + e.what());
  }
  // Reached after a failure too, since the handler does not rethrow; otherwise one failed offer
  // would block all later ones.
  renegotiating_ = false;
}

}  // namespace vx
