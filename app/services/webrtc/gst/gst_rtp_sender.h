// SPDX-License-Identifier: GPL-3.0-or-later
// Carries one local track into webrtcbin: the encoding branch
// (queue ! videorate ! videoconvertscale ! capsfilter ! x264enc ! rtph264pay,
// or queue ! audioconvert ! audioresample ! opusenc ! rtpopuspay) linked to a
// requested webrtcbin sink pad. Encoding parameters map onto the branch's
// elements at run time (bit rate -> x264enc bitrate, frame rate -> videorate
// max-rate and the screen capture's own rate, scale-down -> the capsfilter's
// size); replaceTrack
// swaps the source bin in place, without renegotiation. Main thread, except
// the encoder pad probe that counts frames.
#pragma once

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "app/services/webrtc/gst/gst_handles.h"
#include "app/services/webrtc/gst/gst_local_track.h"
#include "app/services/webrtc/gst/gst_stats_mapper.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/gobject_ptr.h"

namespace vx::webrtc::gst {

class GstRtpSender : public RtpSender {
 public:
  // Builds the branch in pipeline and links track to webrtcbin.
  static std::shared_ptr<GstRtpSender> attach(GstElement* pipeline, GstElement* webrtcbin,
                                              std::shared_ptr<GstLocalTrack> track);
  ~GstRtpSender() override;

  std::shared_ptr<MediaTrack> track() const override { return track_; }
  RtpParameters parameters() const override { return parameters_; }
  Task<void> setParameters(RtpParameters p) override;
  Task<void> replaceTrack(std::shared_ptr<MediaTrack> track) override;
  void requestKeyFrame() override;

  // Applies parameters at once (setParameters without the coroutine).
  void apply(const RtpParameters& p);
  // Swaps the source bin on the main thread; throws on a kind mismatch.
  void swapSource(std::shared_ptr<GstLocalTrack> track);
  // Takes the branch out of the pipeline and releases the webrtcbin pad.
  // heldByWebrtc: the connection never came up, so webrtcbin may hold the
  // branch's thread in its send path (it waits for DTLS); the branch is
  // then flushed free before it stops. Never while media flows: the flush
  // would run through the transport the data channels share.
  void detach(bool heldByWebrtc);
  // True when object is the track's source or this sender's queue.
  bool owns(GstObject* object) const;
  // Restarts the source after a streaming error (a caps change racing the
  // swap of a source can leave it not negotiated); false once the retries
  // are used up.
  bool recover();

  TrackKind kind() const { return kind_; }
  // The answer must use the payload type the offer gave the codec.
  void setPayloadType(int pt);
  int payloadType() const;
  MediaFacts facts();

  // For tests and measurements.
  GstElement* encoder() const { return encoder_.get(); }
  GstElement* rateLimiter() const { return rate_.get(); }

 private:
  GstRtpSender(GstElement* pipeline, GstElement* webrtcbin, std::shared_ptr<GstLocalTrack> track);
  void build();
  void applySize();
  void linkSource();
  void unlinkSource();
  // Empties the queue (stale frames, a sticky flow error) without flushing
  // the encoder and webrtcbin behind it.
  void flushQueue();

  struct Counters {
    std::atomic<std::uint64_t> frames{0};
  };

  ElementRef pipeline_;
  ElementRef webrtcbin_;
  std::shared_ptr<GstLocalTrack> track_;
  TrackKind kind_;
  RtpParameters parameters_;
  double scale_ = 1.0;

  ElementRef queue_, rate_, convert_, caps_, encoder_, payloader_;
  int maxRate_ = 0;  // the last maxFramerate applied, 0 before any
  PadRef sinkPad_;   // the requested webrtcbin pad
  GObjectPtr<GstWebRTCRTPTransceiver> transceiver_;
  std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
  gulong probeId_ = 0;

  // Frame-rate estimate from the encoder's output between two readings.
  std::int64_t fpsSampleMicros_ = 0;
  std::uint64_t fpsSampleFrames_ = 0;
  std::optional<double> fps_;
  bool detached_ = false;
  int recoveries_ = 0;
  gulong flushProbe_ = 0;
};

}  // namespace vx::webrtc::gst
