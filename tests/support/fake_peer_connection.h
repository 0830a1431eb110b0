// SPDX-License-Identifier: GPL-3.0-or-later
// FakePeerConnection: a peer connection driven by a test. It records every
// call (channels with their ordered flag, transceivers, descriptions,
// candidates, ICE restarts, tracks, senders, closes), answers offers and
// answers with SDP the test sets, returns the statistics reports the test
// scripts, and emits the connection states, candidates, channels and tracks
// the test pushes. Adding a candidate fails, as on the real stack, until a
// remote description is set. link() joins two fakes: the channels one side
// created are announced on the other and both sides open and connect.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"
#include "base/completer.h"
#include "tests/support/fake_data_channel.h"
#include "tests/support/fake_media.h"

namespace vx::test {

class FakePeerConnection : public webrtc::PeerConnection {
 public:
  FakePeerConnection(webrtc::PeerConnectionConfig config, std::shared_ptr<CallLog> log)
      : config(std::move(config)), log_(std::move(log)) {}

  Task<std::shared_ptr<webrtc::DataChannel>> createDataChannel(const std::string& label, bool ordered) override;
  Task<void> addRecvOnlyTransceiver(webrtc::TrackKind kind) override;
  Task<webrtc::SessionDescription> createOffer() override;
  Task<webrtc::SessionDescription> createAnswer() override;
  Task<void> setLocalDescription(webrtc::SessionDescription d) override;
  Task<void> setRemoteDescription(webrtc::SessionDescription d) override;
  Task<void> addCandidate(webrtc::IceCandidate c) override;
  Task<void> restartIce() override;
  Task<std::shared_ptr<webrtc::RtpSender>> addTrack(std::shared_ptr<webrtc::MediaTrack> track,
                                                    std::shared_ptr<webrtc::MediaStream> stream) override;
  Task<void> removeTrack(std::shared_ptr<webrtc::RtpSender> sender) override;
  std::vector<std::shared_ptr<webrtc::RtpSender>> senders() const override;
  Task<std::vector<webrtc::StatsReport>> getStats() override;
  Task<void> close() override;
  webrtc::PeerConnectionState connectionState() const override { return state_; }

  Stream<webrtc::IceCandidate>& iceCandidates() override { return iceCandidates_; }
  Stream<webrtc::PeerConnectionState>& connectionStates() override { return connectionStates_; }
  Stream<std::shared_ptr<webrtc::DataChannel>>& dataChannels() override { return dataChannels_; }
  Stream<webrtc::TrackEvent>& tracksAdded() override { return tracksAdded_; }
  Stream<std::shared_ptr<webrtc::MediaTrack>>& tracksRemoved() override { return tracksRemoved_; }

  // What the test drives.
  void setState(webrtc::PeerConnectionState s);
  // Announces the channels `other` created as this side's peer channels,
  // opens all of them and moves both sides to connected.
  static void link(FakePeerConnection& creator, FakePeerConnection& answerer);
  // Announces a channel as if the peer had opened it (state `state`);
  // returns the peer's end, through which the test talks to the session.
  std::shared_ptr<FakeDataChannel> announce(const std::string& label,
                                            webrtc::DataChannelState state = webrtc::DataChannelState::open);
  // The far end of a channel this side created ("control", "files", "stats").
  std::shared_ptr<FakeDataChannel> farEnd(const std::string& label) const;
  // This side's end of a channel, created here or announced by link() or
  // announce(); nullptr when there is none.
  std::shared_ptr<FakeDataChannel> channel(const std::string& label) const;
  std::string offerSdp =
      "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96 102\r\na=rtpmap:96 VP8/90000\r\na=rtpmap:102 H264/90000";
  std::string answerSdp =
      "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96 102\r\na=rtpmap:96 VP8/90000\r\na=rtpmap:102 H264/90000";
  // While set, createOffer() waits until the test completes it.
  std::optional<Completer<void>> offerGate;
  std::vector<webrtc::StatsReport> stats;
  std::optional<std::string> statsError;
  std::optional<std::string> removeTrackError;
  int encodingsPerSender = 1;

  // What the test sees.
  webrtc::PeerConnectionConfig config;
  std::vector<std::pair<std::string, bool>> createdChannels;  // label, ordered
  std::vector<webrtc::TrackKind> transceivers;
  int offersCreated = 0;
  int answersCreated = 0;
  std::vector<webrtc::SessionDescription> localDescriptions;
  std::vector<webrtc::SessionDescription> remoteDescriptions;
  std::vector<webrtc::IceCandidate> candidatesAdded;
  int iceRestarts = 0;
  int statsRequests = 0;
  std::vector<std::shared_ptr<FakeRtpSender>> addedSenders;
  std::vector<std::shared_ptr<webrtc::RtpSender>> removedSenders;
  bool closed = false;

 private:
  std::shared_ptr<CallLog> log_;
  webrtc::PeerConnectionState state_ = webrtc::PeerConnectionState::newState;
  std::vector<std::shared_ptr<FakeDataChannel>> local_;
  std::vector<std::shared_ptr<FakeDataChannel>> far_;
  std::vector<Subscription> channelWatch_;
  void watchClose(const std::shared_ptr<FakeDataChannel>& channel);
  std::vector<std::shared_ptr<webrtc::RtpSender>> senders_;
  Stream<webrtc::IceCandidate> iceCandidates_;
  Stream<webrtc::PeerConnectionState> connectionStates_;
  Stream<std::shared_ptr<webrtc::DataChannel>> dataChannels_;
  Stream<webrtc::TrackEvent> tracksAdded_;
  Stream<std::shared_ptr<webrtc::MediaTrack>> tracksRemoved_;
};

}  // namespace vx::test
