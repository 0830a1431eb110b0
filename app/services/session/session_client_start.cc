// Starting as client: the request over signaling, the wait for the host's
// answer, then the keys, the peer connection, the data channels and the offer.
#include <glib.h>

#include "base/errors.h"
#include "base/base64.h"
#include "app/services/session/initials.h"
#include "app/services/session/sdp_h264_preference.h"
#include "app/services/session/session_engine.h"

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
  requestId_ = newRequestId();
  remotePeer_ = RemotePeer{hostId, "", "", "", ""};
  rights_ = requested;
  requestedRights_ = requested;
  viewOnly_ = !contains(requested, SessionRight::control);
  nonce_ = crypto_->randomNonce();
  Bytes proof;
  if (authKind != "trusted") proof = crypto_->proof(localId_, hostId, nonce_, password);

  if (signaling_->currentStatus() != SignalingStatus::connected) {
    errorCode_ = "signaling_offline";
    fail("signaling_offline");
    co_return;
  }

  subscribeSignaling();
  setPhase(SessionPhase::requesting);
  Completer<AnswerMessage> answerWait;
  pendingAnswer_ = answerWait;
  RemotePeer me{localId_, localName_, sessionInitials(localName_), keyPair_.publicKeyBase64(), localPlatform_};
  signaling_->send(ConnectMessage{requestId_, hostId, me, requested,
                                  ConnectAuth{authKind, base64::encode(nonce_), base64::encode(proof)}});
  setPhase(SessionPhase::waitingAcceptance);

  AnswerMessage answer;
  try {
    answer = co_await answerWait.future(kAnswerLimit);
  } catch (const TimeoutError&) {
    pendingAnswer_.reset();
    if (!stopped()) fail("timeout");
    co_return;
  } catch (const ErrorMessage& e) {
    pendingAnswer_.reset();
    if (stopped()) co_return;
    errorCode_ = e.code;
    retryAfter_ = e.retryAfter;
    fail(e.code);
    co_return;
  } catch (const CancelledError&) {
    co_return;  // ended or disposed while waiting
  }
  pendingAnswer_.reset();
  if (stopped()) co_return;
  if (!answer.accepted) {
    fail(answer.reason.value_or("declined"));
    co_return;
  }

  // The answer cannot grant what was not asked for: a right this side did
  // not request (files, say) would let the host use this device.
  rights_ = withinRequest(answer.rights);
  viewOnly_ = !contains(rights_, SessionRight::control);
  controlDenied_ = contains(requested, SessionRight::control) && viewOnly_;
  std::string hostKey = answer.hostPubkey.value_or("");
  remotePublicKey_ = base64::decode(hostKey);
  remotePeer_ = RemotePeer{hostId, "", "", hostKey, ""};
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
  sendSdp(offer);
}

}  // namespace vx
