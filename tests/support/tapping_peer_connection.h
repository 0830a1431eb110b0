// SPDX-License-Identifier: GPL-3.0-or-later
// TappingPeerConnection: a real peer connection whose data channels (made
// here or announced by the peer) are handed out as TappedDataChannels, so a
// test can damage frames on the wire and watch the send buffer of the very
// channel an engine uses. Everything else is passed through. Main thread
// only, like the peer connection.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"
#include "tests/support/tapped_data_channel.h"

namespace vx::test {

class TappingPeerConnection : public webrtc::PeerConnection {
 public:
  explicit TappingPeerConnection(std::shared_ptr<webrtc::PeerConnection> inner);
  ~TappingPeerConnection() override;

  Task<std::shared_ptr<webrtc::DataChannel>> createDataChannel(const std::string& label, bool ordered) override;
  Task<void> addRecvOnlyTransceiver(webrtc::TrackKind kind) override { return inner_->addRecvOnlyTransceiver(kind); }
  Task<webrtc::SessionDescription> createOffer() override { return inner_->createOffer(); }
  Task<webrtc::SessionDescription> createAnswer() override { return inner_->createAnswer(); }
  Task<void> setLocalDescription(webrtc::SessionDescription d) override { return inner_->setLocalDescription(d); }
  Task<void> setRemoteDescription(webrtc::SessionDescription d) override { return inner_->setRemoteDescription(d); }
  Task<void> addCandidate(webrtc::IceCandidate c) override { return inner_->addCandidate(c); }
  Task<void> restartIce() override { return inner_->restartIce(); }
  Task<std::shared_ptr<webrtc::RtpSender>> addTrack(std::shared_ptr<webrtc::MediaTrack> track,
                                                    std::shared_ptr<webrtc::MediaStream> stream) override {
    return inner_->addTrack(track, stream);
  }
  Task<void> removeTrack(std::shared_ptr<webrtc::RtpSender> sender) override { return inner_->removeTrack(sender); }
  std::vector<std::shared_ptr<webrtc::RtpSender>> senders() const override { return inner_->senders(); }
  Task<std::vector<webrtc::StatsReport>> getStats() override { return inner_->getStats(); }
  Task<void> close() override { return inner_->close(); }
  webrtc::PeerConnectionState connectionState() const override { return inner_->connectionState(); }

  Stream<webrtc::IceCandidate>& iceCandidates() override { return inner_->iceCandidates(); }
  Stream<webrtc::PeerConnectionState>& connectionStates() override { return inner_->connectionStates(); }
  Stream<std::shared_ptr<webrtc::DataChannel>>& dataChannels() override { return announced_; }
  Stream<webrtc::TrackEvent>& tracksAdded() override { return inner_->tracksAdded(); }
  Stream<std::shared_ptr<webrtc::MediaTrack>>& tracksRemoved() override { return inner_->tracksRemoved(); }

  // The tapped channel with this label (made or announced), or nullptr.
  std::shared_ptr<TappedDataChannel> channel(const std::string& label) const;
  const std::shared_ptr<webrtc::PeerConnection>& inner() const { return inner_; }

 private:
  std::shared_ptr<TappedDataChannel> tap(std::shared_ptr<webrtc::DataChannel> channel);

  std::shared_ptr<webrtc::PeerConnection> inner_;
  Stream<std::shared_ptr<webrtc::DataChannel>> announced_;
  Subscription announcedRelay_;
  std::map<std::string, std::shared_ptr<TappedDataChannel>> channels_;
};

}  // namespace vx::test
