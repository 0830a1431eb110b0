// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mp4_probe.h"

#include <gst/gst.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <regex>

namespace vx::test {

namespace {

// Reads a recorded MP4 back in two independent ways. decodeMp4() runs the file through a GStreamer
// pipeline while a pad probe counts the decoder's output into Counts, whose fields are atomic
// because the probe runs on a streaming thread. discovererSeconds() instead runs the command-line
// tool and picks the duration and size out of its text.
struct Counts {
  std::atomic<int> frames{0};
  std::atomic<GstClockTime> last{0};
};

}  // namespace

Mp4Contents decodeMp4(const std::string& path) {
  gst_init(nullptr, nullptr);
  Mp4Contents out;
  GError* error = nullptr;
  const std::string description =
      "filesrc name=src ! qtdemux ! h264parse ! avdec_h264 name=dec ! videoconvert ! fakesink sync=false";
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    out.error = error ? error->message : "cannot build the decoder";
    if (error) g_error_free(error);
    return out;
  }
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  // Set as a property, so that spaces or quotes in path need no escaping in the pipeline
  // description.
  g_object_set(src, "location", path.c_str(), nullptr);
  gst_object_unref(src);
  Counts counts;
  GstElement* dec = gst_bin_get_by_name(GST_BIN(pipeline), "dec");
  GstPad* pad = gst_element_get_static_pad(dec, "src");
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto* c = static_cast<Counts*>(data);
        c->frames.fetch_add(1);
        GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(info);
        // A buffer without a timestamp still counts as a frame but leaves the last known time in
        // place.
        if (GST_BUFFER_PTS_IS_VALID(b)) c->last.store(GST_BUFFER_PTS(b));
        return GST_PAD_PROBE_OK;
      },
      &counts, nullptr);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Returns null when neither message comes within 60 seconds, which the last branch below
  // reports.
  GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                             static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) {
    out.playable = true;
  } else if (m) {
    GError* e = nullptr;
    gst_message_parse_error(m, &e, nullptr);
    out.error = e ? e->message : "error";
    if (e) g_error_free(e);
  } else {
    out.error = "no end of stream within a minute";
  }
  if (m) gst_message_unref(m);
  // The caps must be read before the pipeline goes to NULL, since deactivating the pad clears
  // them. If nothing was negotiated, the size stays 0x0.
  if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    gst_structure_get_int(s, "width", &out.width);
    gst_structure_get_int(s, "height", &out.height);
    gst_caps_unref(caps);
  }
  // This stops the streaming thread, so the probe can no longer touch counts, a local variable,
  // once the totals are read and the function returns.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(pad);
  gst_object_unref(dec);
  gst_object_unref(pipeline);
  out.frames = counts.frames.load();
  // GStreamer times are in nanoseconds, so 2500000000 becomes 2.5. This is when the last frame
  // starts, without that frame's own length.
  out.lastFrameSeconds = static_cast<double>(counts.last.load()) / GST_SECOND;
  return out;
}

std::optional<double> discovererSeconds(const std::string& path, std::string* width, std::string* height) {
  const std::string command = "gst-discoverer-1.0 '" + path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string text;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) text += buf.data();
  if (pclose(p) != 0) return std::nullopt;
  std::smatch m;
  if (width && std::regex_search(text, m, std::regex("Width: (\\d+)"))) *width = m[1];
  if (height && std::regex_search(text, m, std::regex("Height: (\\d+)"))) *height = m[1];
  // Width and height may already have been written when a missing duration makes the result empty.
  if (!std::regex_search(text, m, std::regex("Duration: (\\d+):(\\d+):(\\d+\\.\\d+)"))) return std::nullopt;
  // "Duration: 0:01:02.500000000" gives 0 * 3600 + 1 * 60 + 2.5 = 62.5.
  return std::stod(m[1]) * 3600 + std::stod(m[2]) * 60 + std::stod(m[3]);
}

}  // namespace vx::test
