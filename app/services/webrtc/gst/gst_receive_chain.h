// SPDX-License-Identifier: GPL-3.0-or-later
// The decoding branch behind one webrtcbin source pad. Video H.264 goes
// rtph264depay ! h264parse ! avdec_h264 ! videoconvert ! BGRx appsink, whose
// frames land in a GstFrameSlot; a probe after the decoder counts decoded
// frames for the statistics. Audio Opus is decoded and played through the
// sound server when one answers, else discarded. Built on the streaming
// thread that announces the pad (pipeline work only); read from the main
// thread afterwards (counters are atomic).
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "app/services/webrtc/gst/gst_encoded_tap.h"
#include "app/services/webrtc/gst/gst_frame_slot.h"
#include "app/services/webrtc/gst/gst_handles.h"
#include "app/services/webrtc/gst/gst_stats_mapper.h"
#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

class GstReceiveChain {
 public:
  // Builds and links the branch for pad inside pipeline; null when the pad
  // carries neither audio nor video.
  static std::shared_ptr<GstReceiveChain> build(GstElement* pipeline, GstPad* pad);

  TrackKind kind() const { return kind_; }
  GstPad* pad() const { return pad_.get(); }
  // Null for audio.
  const std::shared_ptr<GstFrameSlot>& frames() const { return counters_->slot; }
  MediaFacts facts() const;
  // The parsed H.264 before the decoder, for recording; null otherwise.
  const std::shared_ptr<GstEncodedTap>& tap() const { return tap_; }

 private:
  GstReceiveChain() = default;
  struct Counters {
    std::atomic<std::uint64_t> decoded{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    std::shared_ptr<GstFrameSlot> slot;
  };
  void buildVideo(GstBin* bin, bool h264);
  void buildAudio(GstBin* bin, bool opus);

  TrackKind kind_ = TrackKind::video;
  PadRef pad_;
  int payloadType_ = -1;
  std::optional<std::uint32_t> ssrc_;
  std::string mimeType_;
  std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
  std::shared_ptr<GstEncodedTap> tap_;
};

}  // namespace vx::webrtc::gst
