// SPDX-License-Identifier: GPL-3.0-or-later
// Two peer connections of the real GStreamer stack in one process, joined
// the way a session joins them: the client creates the "control", "files"
// and "stats" channels and receive-only video and audio transceivers and
// offers; the host adds its capture stream and answers; candidates are
// relayed both ways (queued until the other side has its remote
// description). Used by the stack's integration tests and the media bench.
// Main thread; drives the real GLib loop.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"

namespace vx::test {

class WebRtcLoopbackPair {
 public:
  explicit WebRtcLoopbackPair(webrtc::WebRtcStack& stack);
  ~WebRtcLoopbackPair();

  // Rewrites the client's offer before the host sees it (default: as is).
  std::function<std::string(const std::string&)> rewriteOffer;
  // Rewrites every relayed candidate (default: as is).
  std::function<webrtc::IceCandidate(webrtc::IceCandidate)> rewriteCandidate;
  // False: no candidate reaches the other side, so ICE never completes
  // (a peer behind a NAT that nothing can cross).
  bool relayCandidates = true;

  // Host capture, then offer/answer; returns once both sides hold their
  // descriptions (not yet connected). Throws on failure.
  void negotiate(const webrtc::DisplayMediaOptions& capture);
  // Runs the loop until both peer connections are connected.
  bool waitConnected(std::chrono::milliseconds limit = std::chrono::seconds(30));

  std::shared_ptr<webrtc::PeerConnection> client, host;
  std::shared_ptr<webrtc::MediaStream> capture;
  std::shared_ptr<webrtc::RtpSender> hostSender;
  std::map<std::string, std::shared_ptr<webrtc::DataChannel>> clientChannels, hostChannels;
  std::vector<webrtc::TrackEvent> clientTracks;
  std::shared_ptr<webrtc::VideoRenderer> renderer;  // shows the client's first video
  webrtc::SessionDescription offer, answer;
  int candidatesAdded = 0, candidatesFailed = 0;  // relayed candidates, both ways

 private:
  void deliver(const std::shared_ptr<webrtc::PeerConnection>& pc, const webrtc::IceCandidate& c);
  struct Relay;
  std::unique_ptr<Relay> relay_;
  webrtc::WebRtcStack& stack_;
};

}  // namespace vx::test
