// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_local_track.h"

namespace vx::webrtc::gst {

namespace {
std::string newId() {
  GCharPtr uuid(g_uuid_string_random());
  return uuid.get();
}
}  // namespace

GstLocalTrack::GstLocalTrack(TrackKind kind, std::string label, ElementRef source, Format format)
    : id_(newId()), kind_(kind), label_(std::move(label)), source_(std::move(source)), format_(format) {}

GstLocalTrack::~GstLocalTrack() {
  // Not in a pipeline: the bin's own state is ours to end.
  if (source_ && !GST_OBJECT_PARENT(source_.get())) gst_element_set_state(source_.get(), GST_STATE_NULL);
}

void GstLocalTrack::stop() {
  if (stopped_) return;
  stopped_ = true;
  // Keep the pipeline from restarting the source on its next state change.
  gst_element_set_locked_state(source_.get(), TRUE);
  gst_element_set_state(source_.get(), GST_STATE_NULL);
}

void GstLocalTrack::followFrameRate(int frameRate) {
  if (frameRate <= 0 || frameRate == format_.frameRate || !GST_IS_BIN(source_.get())) return;
  GstElement* filter = gst_bin_get_by_name(GST_BIN(source_.get()), kRateFilter);
  if (!filter) return;
  CapsPtr caps(gst_caps_new_simple("video/x-raw", "framerate", GST_TYPE_FRACTION, frameRate, 1, nullptr));
  g_object_set(filter, "caps", caps.get(), nullptr);
  gst_object_unref(filter);
  format_.frameRate = frameRate;
}

}  // namespace vx::webrtc::gst
