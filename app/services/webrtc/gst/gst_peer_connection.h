// SPDX-License-Identifier: GPL-3.0-or-later
// A peer connection on one GStreamer pipeline holding a webrtcbin. The
// pipeline runs from creation (webrtcbin must be at READY or above before a
// data channel can be created). Negotiation calls go through webrtcbin's
// action signals with GstPromise replies bridged to the main loop; every
// webrtcbin signal (candidates, connection state, announced data channels,
// new source pads) arrives on a webrtcbin thread, copies what it needs and
// hops to the main loop with a weak reference before touching this object.
// Decoding branches for received media are linked on the streaming thread
// that announces their pad (pipeline work only). Main thread.
#pragma once

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/services/webrtc/gst/gst_data_channel.h"
#include "app/services/webrtc/gst/gst_handles.h"
#include "app/services/webrtc/gst/gst_link_watch.h"
#include "app/services/webrtc/gst/gst_promise_bridge.h"
#include "app/services/webrtc/gst/gst_receive_chain.h"
#include "app/services/webrtc/gst/gst_rtp_sender.h"
#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

class GstPeerConnection : public PeerConnection, public std::enable_shared_from_this<GstPeerConnection> {
 public:
  static std::shared_ptr<GstPeerConnection> create(const PeerConnectionConfig& config);
  ~GstPeerConnection() override;

  Task<std::shared_ptr<DataChannel>> createDataChannel(const std::string& label, bool ordered) override;
  Task<void> addRecvOnlyTransceiver(TrackKind kind) override;
  Task<SessionDescription> createOffer() override;
  Task<SessionDescription> createAnswer() override;
  Task<void> setLocalDescription(SessionDescription d) override;
  Task<void> setRemoteDescription(SessionDescription d) override;
  Task<void> addCandidate(IceCandidate c) override;
  Task<void> restartIce() override;
  Task<std::shared_ptr<RtpSender>> addTrack(std::shared_ptr<MediaTrack> track,
                                            std::shared_ptr<MediaStream> stream) override;
  Task<void> removeTrack(std::shared_ptr<RtpSender> sender) override;
  std::vector<std::shared_ptr<RtpSender>> senders() const override;
  Task<std::vector<StatsReport>> getStats() override;
  Task<void> close() override;
  PeerConnectionState connectionState() const override { return state_; }

  Stream<IceCandidate>& iceCandidates() override { return iceCandidates_; }
  Stream<PeerConnectionState>& connectionStates() override { return connectionStates_; }
  Stream<std::shared_ptr<DataChannel>>& dataChannels() override { return dataChannels_; }
  Stream<TrackEvent>& tracksAdded() override { return tracksAdded_; }
  Stream<std::shared_ptr<MediaTrack>>& tracksRemoved() override { return tracksRemoved_; }

  // For tests and measurements.
  GstElement* pipeline() const { return pipeline_.get(); }
  GstElement* webrtcbin() const { return webrtc_.get(); }

  // True when some interface other than loopback is up with an address.
  static bool hasNonLoopbackInterface();

 private:
  GstPeerConnection() = default;
  void start(const PeerConnectionConfig& config);
  void applyIceServers(const PeerConnectionConfig& config);
  void connectSignals();
  void disconnectSignals();
  void shutDown();
  void ensureOpen(const char* what) const;
  Task<SessionDescription> createDescription(const char* signal, const char* field, std::string type);
  Task<void> setDescription(const char* signal, SessionDescription d);
  std::string currentSdp(const char* property) const;

  void onLocalCandidate(int mline, std::string candidate);
  void onConnectionState(GstWebRTCPeerConnectionState s);
  // The link watch's verdict laid over webrtcbin's own state.
  void onLinkChange(bool alive);
  void setState(PeerConnectionState next);
  void onRemoteDataChannel(std::shared_ptr<GstDataChannel> channel);
  void onRemoteChain(std::shared_ptr<GstReceiveChain> chain);
  void onPadRemoved(std::uintptr_t pad);

  ElementRef pipeline_;
  ElementRef webrtc_;
  std::shared_ptr<GstPromiseBridge> promises_ = GstPromiseBridge::create();
  std::vector<gulong> handlers_;
  guint busWatch_ = 0;
  bool closed_ = false;
  PeerConnectionState state_ = PeerConnectionState::newState;
  std::unique_ptr<GstLinkWatch> linkWatch_;  // from the first connection on

  std::vector<std::shared_ptr<GstRtpSender>> senders_;
  std::vector<std::weak_ptr<GstDataChannel>> channels_;
  struct Remote {
    std::shared_ptr<GstReceiveChain> chain;
    std::shared_ptr<MediaTrack> track;
  };
  std::map<std::uintptr_t, Remote> remotes_;  // by webrtcbin src pad

  Stream<IceCandidate> iceCandidates_;
  Stream<PeerConnectionState> connectionStates_;
  Stream<std::shared_ptr<DataChannel>> dataChannels_;
  Stream<TrackEvent> tracksAdded_;
  Stream<std::shared_ptr<MediaTrack>> tracksRemoved_;
};

}  // namespace vx::webrtc::gst
