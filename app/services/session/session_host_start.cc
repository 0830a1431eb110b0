// SPDX-License-Identifier: GPL-3.0-or-later
// Starting as host: keys from the request, the peer connection, the screen
// capture and then the answer, so that the client's offer finds the tracks.
#include "app/services/session/session_engine.h"
#include "base/base64.h"
#include "base/log.h"

namespace vx {

Task<void> SessionEngine::startAsHost(IncomingMessage incoming, std::vector<SessionRight> granted) {
  auto self = shared_from_this();
  ice_ = iceFromSignaling();
  state_.requestId = incoming.req;
  state_.remotePeer = incoming.from;
  state_.rights = granted;
  nonce_ = base64::decode(incoming.auth.nonce);
  remotePublicKey_ = base64::decode(incoming.from.pubkey);
  deriveKeys();  // raises on a malformed key or nonce; the phase stays idle

  peerLink_->listen();
  setPhase(SessionPhase::connecting);
  co_await createPeer();
  if (stopped()) co_return;

  try {
    const bool captured = co_await hostMedia_->capture();
    if (captured) cursorFeed_->start(hostMedia_->separateCursor());
  } catch (const std::exception& e) {
    if (stopped()) co_return;
    log(LogLevel::kWarning, std::string("capture failed: ") + e.what());
    signaling_->send(AnswerMessage{state_.requestId, false, {}, std::string("busy"), std::nullopt});
    fail("capture_failed");
    co_return;
  }
  if (stopped()) co_return;
  signaling_->send(AnswerMessage{state_.requestId, true, state_.rights, std::nullopt, keyPair_.publicKeyBase64()});
}

}  // namespace vx
