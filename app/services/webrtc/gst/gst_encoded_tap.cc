// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_encoded_tap.h"

#include <gst/video/video.h>

#include <utility>

namespace vx::webrtc::gst {

// Connects a pad probe to a replaceable sink through a separately owned Core that holds the mutex
// and the sink. install() gives the probe its own shared_ptr to that Core, so a callback still
// running while the tap is destroyed keeps valid state. onBuffer() holds the lock for the whole
// sink call, which is why detach() can return only after a running call has ended.
std::shared_ptr<GstEncodedTap> GstEncodedTap::install(GstElement* parser) {
  std::shared_ptr<GstEncodedTap> tap(new GstEncodedTap());
  tap->pad_ = PadRef::adopt(gst_element_get_static_pad(parser, "src"));
  if (!tap->pad_) return nullptr;
  tap->probe_ = gst_pad_add_probe(tap->pad_.get(), GST_PAD_PROBE_TYPE_BUFFER, &GstEncodedTap::onBuffer,
                                  new std::shared_ptr<Core>(tap->core_),
                                  [](gpointer d) { delete static_cast<std::shared_ptr<Core>*>(d); });
  return tap;
}

GstEncodedTap::~GstEncodedTap() {
  if (probe_ && pad_) gst_pad_remove_probe(pad_.get(), probe_);
}

GstPadProbeReturn GstEncodedTap::onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto& core = **static_cast<std::shared_ptr<Core>*>(data);
  std::lock_guard<std::mutex> lock(core.mutex);
  if (!core.sink) return GST_PAD_PROBE_OK;
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  CapsPtr caps(gst_pad_get_current_caps(pad));
  if (!buffer || !caps) return GST_PAD_PROBE_OK;
  try {
    // The mutex is not recursive, so a sink must not call attach() or detach() on its own tap.
    core.sink(buffer, caps.get());
  } catch (...) {
    // Out of memory at worst: this frame is not recorded; never unwind into
    // GStreamer.
  }
  return GST_PAD_PROBE_OK;
}

void GstEncodedTap::attach(Sink sink) {
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->sink = std::move(sink);
}

void GstEncodedTap::detach() {
  Sink old;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    old = std::exchange(core_->sink, nullptr);
  }
  // `old` (and whatever it holds) is released outside the lock.
}

void GstEncodedTap::requestKeyFrame() {
  if (!pad_) return;
  gst_pad_send_event(pad_.get(), gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
}

}  // namespace vx::webrtc::gst
