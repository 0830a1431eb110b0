// SPDX-License-Identifier: GPL-3.0-or-later
// PeerLink: the session's signaling traffic with its peer. It listens to the
// messages of this session's request ("req"): the host's answer for a
// waiting client, the service's errors, the peer's descriptions and
// candidates (applied one after the other through a RemoteOpChain) and its
// "bye". It sends this side's descriptions and candidates, holding the
// candidates until this side's description has gone out (webrtcbin gathers
// while the local description is being set; the peer drops candidates that
// come before its remote description), and makes the client's fresh offer
// after its camera or microphone changed.
//
// It owns the signaling subscription, the pending answer, the chain, the
// held candidates and the renegotiation flag; the peer connection, the
// session state and the session's ending are the engine's, reached through
// PeerLink::Session (held weakly: work that outlives the engine does
// nothing; work in flight keeps the session alive, as the engine's own
// coroutines do). Owned through shared_ptr (create()). Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/session/remote_op_chain.h"
#include "app/services/session/session_state.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/completer.h"
#include "base/stream.h"
#include "base/task.h"
#include "protocol/signaling/signaling_messages.h"

namespace vx {

class PeerLink : public std::enable_shared_from_this<PeerLink> {
 public:
  // What the link needs of its session.
  class Session {
   public:
    virtual ~Session() = default;
    // The request id, the peer and the role.
    virtual const SessionState& state() const = 0;
    virtual bool disposed() const = 0;
    // Ended, failed or disposed.
    virtual bool stopped() const = 0;
    // None before the peer connection exists and after clean-up.
    virtual std::shared_ptr<webrtc::PeerConnection> peerConnection() const = 0;
    // The service reported `code` for this request while no answer was
    // awaited, and the session has not ended.
    virtual void signalingFailed(const std::string& code) = 0;
    // The peer said "bye" with `reason`, and the session has not ended.
    virtual void peerLeft(const std::string& reason) = 0;
  };

  static std::shared_ptr<PeerLink> create(std::shared_ptr<SignalingClient> signaling, std::weak_ptr<Session> session);
  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;

  // Starts listening to the session's messages.
  void listen();
  // Stops listening; a pending answer wait fails with CancelledError.
  void close();

  // Client: the answer to the request about to be sent; a service error for
  // the request fails it with the ErrorMessage.
  Completer<AnswerMessage> expectAnswer();
  // Client: the wait is over (answered, refused, timed out).
  void answerSettled() { pendingAnswer_.reset(); }

  // A new peer connection: nothing of this side's is sent yet.
  void newPeerConnection();
  void sendDescription(const webrtc::SessionDescription& description);
  void sendCandidate(const IceCandidate& candidate);
  // Client: a fresh offer; a second one while one runs is dropped.
  Task<void> renegotiate();

 private:
  PeerLink(std::shared_ptr<SignalingClient> signaling, std::weak_ptr<Session> session);
  void onMessage(const SignalingMessage& message);
  Task<void> applyRemoteDescription(SdpDescription desc);
  Task<void> addRemoteCandidate(IceCandidate candidate);

  std::shared_ptr<SignalingClient> signaling_;
  std::weak_ptr<Session> session_;
  Subscription subscription_;
  std::optional<Completer<AnswerMessage>> pendingAnswer_;
  RemoteOpChain remoteOps_;
  bool localDescriptionSent_ = false;
  std::vector<IceCandidate> heldCandidates_;
  bool renegotiating_ = false;
};

}  // namespace vx
