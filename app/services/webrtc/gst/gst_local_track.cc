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

}  // namespace vx::webrtc::gst
