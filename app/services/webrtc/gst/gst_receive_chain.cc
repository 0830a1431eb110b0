// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_receive_chain.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>
#include <string>
#include <vector>

namespace vx::webrtc::gst {

namespace {

// Links a chain of elements to pad; false when a link fails.
bool linkChain(GstBin* bin, GstPad* pad, const std::vector<ElementRef>& chain) {
  // Elements must share a parent before they can be linked, so all are added first.
  for (const auto& e : chain) gst_bin_add(bin, e.get());
  for (std::size_t i = 1; i < chain.size(); ++i)
    if (!gst_element_link(chain[i - 1].get(), chain[i].get())) return false;
  // States are raised from the sink back to the head, so each element finds its downstream
  // neighbour ready. The pad is linked last, since data may flow from that moment.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) gst_element_sync_state_with_parent(it->get());
  GstPad* sink = gst_element_get_static_pad(chain.front().get(), "sink");
  const bool ok = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
  gst_object_unref(sink);
  return ok;
}

// A decoded, converted frame kept mapped (and its buffer referenced) until
// the last reader lets go: the renderer draws from the converter's own
// output. The converter's pool has no upper bound, so a held frame never
// stalls decoding.
struct MappedFrame : PixelData {
  GstVideoFrame frame{};
  // Set only after a successful map, so a frame that failed to map is not unmapped.
  bool mapped = false;
  ~MappedFrame() override {
    if (mapped) gst_video_frame_unmap(&frame);
  }
  const std::uint8_t* data() const override {
    return static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  }
  std::size_t size() const override {
    // Rows may be padded, so the size uses the stride, not the width. With a stride of 2560 bytes
    // and 480 rows it is 1,228,800 bytes.
    return static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0)) * GST_VIDEO_FRAME_HEIGHT(&frame);
  }
};

}  // namespace

// Picks a branch from the pad's RTP caps and returns null when they are missing, empty, or name a
// media type other than video or audio.
std::shared_ptr<GstReceiveChain> GstReceiveChain::build(GstElement* pipeline, GstPad* pad) {
  CapsPtr caps(gst_pad_get_current_caps(pad));
  // Before caps are negotiated the pad has no current ones, so what it could carry is asked for
  // instead.
  if (!caps) caps.reset(gst_pad_query_caps(pad, nullptr));
  if (!caps || gst_caps_is_empty(caps.get())) return nullptr;
  const GstStructure* s = gst_caps_get_structure(caps.get(), 0);
  const char* media = gst_structure_get_string(s, "media");
  const char* encoding = gst_structure_get_string(s, "encoding-name");
  if (!media) return nullptr;
  std::shared_ptr<GstReceiveChain> c(new GstReceiveChain());
  c->pad_ = PadRef::addRef(pad);
  gint pt = -1;
  if (gst_structure_get_int(s, "payload", &pt)) c->payloadType_ = pt;
  guint ssrc = 0;
  if (gst_structure_get_uint(s, "ssrc", &ssrc)) c->ssrc_ = ssrc;
  // The field may be absent, and a std::string must not be built from null. "H264" yields
  // "video/H264"; an absent name yields "video/".
  const std::string enc = encoding ? encoding : "";
  if (std::string(media) == "video") {
    c->kind_ = TrackKind::video;
    c->mimeType_ = "video/" + enc;
    // The slot has to exist before the branch is linked, because the appsink callback pushes into
    // it from the streaming thread.
    c->counters_->slot = GstFrameSlot::create();
    c->buildVideo(GST_BIN(pipeline), enc == "H264");
  } else if (std::string(media) == "audio") {
    c->kind_ = TrackKind::audio;
    c->mimeType_ = "audio/" + enc;
    c->buildAudio(GST_BIN(pipeline), enc == "OPUS");
  } else {
    return nullptr;
  }
  return c;
}

void GstReceiveChain::buildVideo(GstBin* bin, bool h264) {
  // Other codecs are drained into a fakesink: no probe or callback is installed, so the decoded
  // count and the size stay at their initial values.
  if (!h264) {
    ElementRef sink = makeElement("fakesink");
    // With async off the sink does not wait for a first buffer when changing state, so adding it
    // does not hold up a running pipeline.
    g_object_set(sink.get(), "sync", FALSE, "async", FALSE, nullptr);
    linkChain(bin, pad_.get(), {sink});
    return;
  }
  ElementRef depay = makeElement("rtph264depay");
  ElementRef parse = makeElement("h264parse");
  tap_ = GstEncodedTap::install(parse.get());
  ElementRef decoder = makeElement("avdec_h264");
  ElementRef convert = makeElement("videoconvert");
  ElementRef filter = makeElement("capsfilter");
  // BGRx is packed into a single plane of four bytes per pixel, which is why MappedFrame can
  // expose plane 0 as the whole picture.
  CapsPtr bgrx(gst_caps_from_string("video/x-raw,format=BGRx"));
  g_object_set(filter.get(), "caps", bgrx.get(), nullptr);
  ElementRef sink = makeElement("appsink");
  // Frames are handed over as they arrive, not by the clock. The queue holds one sample, and a
  // newer one replaces it when the reader is late.
  g_object_set(sink.get(), "sync", FALSE, "async", FALSE, "max-buffers", 1u, "drop", TRUE, "emit-signals", FALSE,
               nullptr);

  GstPad* out = gst_element_get_static_pad(decoder.get(), "src");
  // Counts at the decoder's output, so frames the appsink later drops are included. The probe owns
  // a heap-allocated shared_ptr, which keeps the counters alive even if the chain object goes
  // first.
  gst_pad_add_probe(
      out, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
        (*static_cast<std::shared_ptr<Counters>*>(data))->decoded.fetch_add(1, std::memory_order_relaxed);
        return GST_PAD_PROBE_OK;
      },
      new std::shared_ptr<Counters>(counters_), [](gpointer d) { delete static_cast<std::shared_ptr<Counters>*>(d); });
  gst_object_unref(out);

  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
    auto& counters = *static_cast<std::shared_ptr<Counters>*>(data);
    try {
      SamplePtr sample(gst_app_sink_pull_sample(appsink));
      // A null sample means the sink is at end of stream or has been stopped.
      if (!sample) return GST_FLOW_EOS;
      GstVideoInfo info;
      // A frame with unusable caps is skipped but still reported as OK, since an error return
      // would stop the stream. A failed map is treated the same way.
      if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) return GST_FLOW_OK;
      auto pixels = std::make_shared<MappedFrame>();
      if (!gst_video_frame_map(&pixels->frame, &info, gst_sample_get_buffer(sample.get()), GST_MAP_READ))
        return GST_FLOW_OK;
      pixels->mapped = true;
      VideoFrame out;
      out.width = GST_VIDEO_FRAME_WIDTH(&pixels->frame);
      out.height = GST_VIDEO_FRAME_HEIGHT(&pixels->frame);
      out.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&pixels->frame, 0);
      // The pixels are moved last, after the size and stride have been read through the same
      // pointer.
      out.pixels = std::move(pixels);
      counters->width.store(out.width, std::memory_order_relaxed);
      counters->height.store(out.height, std::memory_order_relaxed);
      counters->slot->push(std::move(out));
    } catch (...) {
      // Out of memory at worst: drop this frame, never unwind into GStreamer.
    }
    return GST_FLOW_OK;
  };
  // The appsink copies the callbacks struct, so the local may go out of scope. The counters
  // reference is freed by the destroy notify.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, new std::shared_ptr<Counters>(counters_),
                             [](gpointer d) { delete static_cast<std::shared_ptr<Counters>*>(d); });
  linkChain(bin, pad_.get(), {depay, parse, decoder, convert, filter, sink});
}

void GstReceiveChain::buildAudio(GstBin* bin, bool opus) {
  ElementRef sink;
  if (opus) {
    sink = makeElement("pulsesink");
    // Going to READY makes pulsesink connect to its server, so this probes for one before a branch
    // is built.
    const bool server = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    // Back to NULL in both cases: linkChain raises the state again if the sink is used, and an
    // element must be in NULL before it is released.
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    if (server) {
      linkChain(bin, pad_.get(),
                {makeElement("rtpopusdepay"), makeElement("opusdec"), makeElement("audioconvert"),
                 makeElement("audioresample"), sink});
      return;
    }
  }
  // No sound server (a headless host): the audio is received and dropped.
  sink = makeElement("fakesink");
  g_object_set(sink.get(), "sync", FALSE, "async", FALSE, nullptr);
  linkChain(bin, pad_.get(), {sink});
}

MediaFacts GstReceiveChain::facts() const {
  MediaFacts f;
  f.outbound = false;
  f.kind = kind_;
  f.payloadType = payloadType_;
  f.ssrc = ssrc_;
  f.mimeType = mimeType_;
  // Relaxed loads suffice because the streaming thread publishes no other data through these
  // counters. The size is that of the last mapped frame, while the count comes from the decoder
  // probe.
  f.frames = counters_->decoded.load(std::memory_order_relaxed);
  f.width = counters_->width.load(std::memory_order_relaxed);
  f.height = counters_->height.load(std::memory_order_relaxed);
  return f;
}

}  // namespace vx::webrtc::gst
