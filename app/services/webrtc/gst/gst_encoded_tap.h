// SPDX-License-Identifier: GPL-3.0-or-later
// GstEncodedTap: the received H.264 after the parser and before the decoder,
// offered to a recorder. A buffer probe on the parser's source pad hands each
// buffer (a reference, not a copy) and the pad's caps to the attached sink;
// without a sink it costs one uncontended lock a frame. The probe runs on the
// streaming thread, attach() and detach() on the main thread; a mutex guards
// the sink between them (GStreamer adapter code, not app state).
#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <mutex>

#include "app/services/webrtc/gst/gst_handles.h"

namespace vx::webrtc::gst {

class GstEncodedTap {
 public:
  // Runs on the streaming thread under the tap's lock; must not block.
  using Sink = std::function<void(GstBuffer* buffer, GstCaps* caps)>;

  // Probes parser's "src" pad.
  static std::shared_ptr<GstEncodedTap> install(GstElement* parser);
  ~GstEncodedTap();
  GstEncodedTap(const GstEncodedTap&) = delete;
  GstEncodedTap& operator=(const GstEncodedTap&) = delete;

  void attach(Sink sink);
  // Once it returns, the sink is not running and will not run again.
  void detach();
  // Asks the sender for a key frame (an upstream force-key-unit event, which
  // the RTP session turns into a picture loss indication).
  void requestKeyFrame();

 private:
  struct Core {
    std::mutex mutex;
    Sink sink;
  };
  GstEncodedTap() = default;
  static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data);

  PadRef pad_;
  gulong probe_ = 0;
  std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace vx::webrtc::gst
