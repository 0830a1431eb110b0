// SPDX-License-Identifier: GPL-3.0-or-later
// A track produced on this machine (screen, camera or microphone): a source
// bin with one "src" ghost pad, built before any peer connection exists and
// moved into a peer connection's pipeline by the sender that carries it.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "app/services/webrtc/gst/gst_handles.h"
#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc::gst {

class GstLocalTrack : public MediaTrack {
 public:
  // Frame size and rate of a video source (0 for audio).
  struct Format {
    int width = 0;
    int height = 0;
    int frameRate = 0;
  };

  GstLocalTrack(TrackKind kind, std::string label, ElementRef source, Format format);
  ~GstLocalTrack() override;

  std::string id() const override { return id_; }
  TrackKind kind() const override { return kind_; }
  void stop() override;

  const std::string& label() const { return label_; }
  GstElement* source() const { return source_.get(); }
  const Format& format() const { return format_; }
  bool stopped() const { return stopped_; }
  // Sets the capture's own frame rate where the source paces itself (a
  // screen: its bin names the capsfilter kRateFilter); other sources keep
  // their rate, which the sender's rate limit can only lower.
  void followFrameRate(int frameRate);
  static constexpr const char* kRateFilter = "capture-rate";
  // A track feeds at most one sender at a time.
  bool attached() const { return attached_; }
  void setAttached(bool v) { attached_ = v; }

 private:
  std::string id_;
  TrackKind kind_;
  std::string label_;
  ElementRef source_;
  Format format_;
  bool stopped_ = false;
  bool attached_ = false;
};

}  // namespace vx::webrtc::gst
