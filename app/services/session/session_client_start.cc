// SPDX-License-Identifier: GPL-3.0-or-later
// Starting as client: the request over signaling, the wait for the host's
// answer, then the keys, the peer connection, the data channels and the offer.
#include <glib.h>

#include "app/services/session/initials.h"
#include "app/services/session/sdp_h264_preference.h"
#include "app/services/session/session_engine.h"
#include "base/base64.h"
#include "base/errors.h"

namespace vx {
namespace {

std::string newRequestId() {
  gchar* id = g_uuid_string_random();
  std::string out(id);
  g_free(id);
  return out;
}

bool contains(const std::vector<SessionRight>& rights, SessionRight r) {
  return std::find(rights.begin(), rights.end(), r) != rights.end();
}

}  // namespace

Task<void> SessionEngine::startAsClient(std::string authKind, std::string hostId, std::string password,
                                        std::vector<SessionRight> requested) {
  auto self = shared_from_this();
  ice_ = iceFromSignaling();
  state_.requestId = newRequestId();
  state_.remotePeer = RemotePeer{hostId, "", "", "", ""};
  state_.rights = requested;
  state_.requestedRights = requested;
  state_.viewOnly = !contains(requested, SessionRight::control);
  nonce_ = crypto_->randomNonce();
  Bytes proof;
  if (authKind != "trusted") proof = crypto_->proof(localId_, hostId, nonce_, password);

  if (signaling_->currentStatus() != SignalingStatus::connected) {
    state_.errorCode = "signaling_offline";
    fail("signaling_offline");
    co_return;
  }

  peerLink_->listen();
  setPhase(SessionPhase::requesting);
  Completer<AnswerMessage> answerWait = peerLink_->expectAnswer();
  RemotePeer me{localId_, localName_, sessionInitials(localName_), keyPair_.publicKeyBase64(), localPlatform_};
  signaling_->send(ConnectMessage{state_.requestId, hostId, me, requested,
                                  ConnectAuth{authKind, base64::encode(nonce_), base64::encode(proof)}});
  setPhase(SessionPhase::waitingAcceptance);

  AnswerMessage answer;
  try {
    answer = co_await answerWait.future(kAnswerLimit);
  } catch (const TimeoutError&) {
    peerLink_->answerSettled();
    if (!stopped()) fail("timeout");
    co_return;
  } catch (const ErrorMessage& e) {
    peerLink_->answerSettled();
    if (stopped()) co_return;
    state_.errorCode = e.code;
    state_.retryAfter = e.retryAfter;
    fail(e.code);
    co_return;
  } catch (const CancelledError&) {
    co_return;  // ended or disposed while waiting
  }
  peerLink_->answerSettled();
  if (stopped()) co_return;
  if (!answer.accepted) {
    state_.retryAfter = answer.retryAfter;
    fail(answer.reason.value_or("declined"));
    co_return;
  }

  // The answer cannot grant what was not asked for: a right this side did
  // not request (files, say) would let the host use this device.
  state_.rights = withinRequest(requested, answer.rights);
  state_.viewOnly = !contains(state_.rights, SessionRight::control);
  state_.controlDenied = contains(requested, SessionRight::control) && state_.viewOnly;
  std::string hostKey = answer.hostPubkey.value_or("");
  remotePublicKey_ = base64::decode(hostKey);
  state_.remotePeer = RemotePeer{hostId, "", "", hostKey, ""};
  deriveKeys();  // raises on a malformed key; the phase stays waitingAcceptance
  setPhase(SessionPhase::connecting);

  co_await createPeer();
  if (stopped()) co_return;
  auto pc = pc_;
  // Ordered control and files, unordered stats; labels kept in locals
  // because GCC 12 mishandles temporaries inside a co_await expression.
  const std::string labels[] = {"control", "files", "stats"};
  for (const std::string& label : labels) {
    bool ordered = label != "stats";
    auto channel = co_await pc->createDataChannel(label, ordered);
    keepChannel(channel);
  }
  if (stopped()) co_return;
  wireChannels();
  co_await pc->addRecvOnlyTransceiver(webrtc::TrackKind::video);
  co_await pc->addRecvOnlyTransceiver(webrtc::TrackKind::audio);
  webrtc::SessionDescription offer = co_await pc->createOffer();
  co_await pc->setLocalDescription(offer);
  if (stopped()) co_return;
  peerLink_->sendDescription(offer);
}

}  // namespace vx
