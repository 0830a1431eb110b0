// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_capture_sources.h"

#include <glib.h>
#include <gst/video/video.h>

#include <stdexcept>
#include <string>

#include "app/services/webrtc/gst/screen_change_gate.h"
#include "app/services/webrtc/gst/x11_screens.h"

namespace vx::webrtc::gst {

namespace {

// TRUE gives the bin ghost pads for its unlinked ends, so it can be linked like one element. A
// parse can also leave an error beside a usable bin; only a null bin throws, and ErrorPtr frees
// the error either way.
ElementRef parseBin(const std::string& description) {
  GError* raw = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &raw);
  ErrorPtr error(raw);
  if (!bin) throw std::runtime_error("cannot build source: " + std::string(error ? error->message : description));
  return ElementRef::adopt(bin);
}

// Opens the element's device (NULL -> READY) and closes it again, so that a
// missing device or server raises here rather than inside the pipeline.
void probe(const char* factory, const std::string& device, const std::string& what) {
  ElementRef e = makeElement(factory);
  if (!device.empty()) g_object_set(e.get(), "device", device.c_str(), nullptr);
  const GstStateChangeReturn r = gst_element_set_state(e.get(), GST_STATE_READY);
  // Back to NULL before the result is looked at: an element must not be released in a higher
  // state, and the device has to be free for the real source.
  gst_element_set_state(e.get(), GST_STATE_NULL);
  if (r == GST_STATE_CHANGE_FAILURE) throw std::runtime_error(what);
}

// Gaps in the numbering are skipped; an empty result means none of video0 to video63 exists.
std::string firstCamera() {
  for (int i = 0; i < 64; ++i) {
    const std::string path = "/dev/video" + std::to_string(i);
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return path;
  }
  return {};
}

}  // namespace

CaptureRegion GstCaptureSources::clip(const CaptureRegion& screen, const std::optional<CaptureRegion>& region) {
  if (!region) return screen;
  const CaptureRegion& r = *region;
  // Checked first, since a negative width could pass the edge tests below.
  if (r.width <= 0 || r.height <= 0) throw std::runtime_error("capture region is empty");
  // On a 1920-wide screen at 0, x=1280 with width 640 ends at 1920 and passes; width 641 throws.
  if (r.x < screen.x || r.y < screen.y || r.x + r.width > screen.x + screen.width ||
      r.y + r.height > screen.y + screen.height)
    throw std::runtime_error("capture region lies outside the screen");
  return r;
}

std::shared_ptr<GstLocalTrack> GstCaptureSources::display(std::optional<CaptureRegion> region, int frameRate,
                                                          bool drawCursor) {
  const CaptureRegion screen = X11Screens::screen();
  const CaptureRegion r = clip(screen, region);
  if (frameRate <= 0) frameRate = 30;
  // The encoder wants even sizes; drop the odd last column or row.
  const int width = r.width & ~1;
  const int height = r.height & ~1;
  if (width == 0 || height == 0) throw std::runtime_error("capture region is too small");
  std::string d = "ximagesrc use-damage=false show-pointer=" + std::string(drawCursor ? "true" : "false");
  if (region)
    d += " startx=" + std::to_string(r.x) + " starty=" + std::to_string(r.y) +
         " endx=" + std::to_string(r.x + width - 1) + " endy=" + std::to_string(r.y + height - 1);
  d += " ! capsfilter name=" + std::string(GstLocalTrack::kRateFilter) +
       " caps=video/x-raw,framerate=" + std::to_string(frameRate) + "/1";
  ElementRef bin = parseBin(d);
  // A still screen sends no frames but the gate's: see ScreenChangeGate.
  GstPad* src = gst_element_get_static_pad(bin.get(), "src");
  gst_pad_add_probe(
      src, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_UPSTREAM),
      [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
        auto& gate = **static_cast<std::shared_ptr<ScreenChangeGate>*>(data);
        if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)
          return gate.pass(g_get_monotonic_time()) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
        if (GstEvent* e = GST_PAD_PROBE_INFO_EVENT(info);
            e && (GST_EVENT_TYPE(e) == GST_EVENT_CUSTOM_UPSTREAM && gst_video_event_is_force_key_unit(e)))
          gate.requestKeyFrame();
        return GST_PAD_PROBE_OK;
      },
      new std::shared_ptr<ScreenChangeGate>(ScreenChangeGate::open(drawCursor)),
      [](gpointer data) { delete static_cast<std::shared_ptr<ScreenChangeGate>*>(data); });
  gst_object_unref(src);
  return std::make_shared<GstLocalTrack>(TrackKind::video, "screen", std::move(bin),
                                         GstLocalTrack::Format{width, height, frameRate});
}

std::shared_ptr<GstLocalTrack> GstCaptureSources::camera(int width, int height, int frameRate) {
  const std::string device = firstCamera();
  if (device.empty()) throw std::runtime_error("no camera found");
  probe("v4l2src", device, "camera " + device + " cannot be opened");
  const std::string d = "v4l2src device=" + device +
                        " ! decodebin ! videoconvert ! videorate ! capsfilter caps=video/x-raw,framerate=" +
                        std::to_string(frameRate > 0 ? frameRate : 24) + "/1";
  return std::make_shared<GstLocalTrack>(TrackKind::video, "camera", parseBin(d),
                                         GstLocalTrack::Format{width & ~1, height & ~1, frameRate});
}

std::shared_ptr<GstLocalTrack> GstCaptureSources::microphone() {
  // An empty device name leaves pulsesrc on the server's default input.
  probe("pulsesrc", "", "no audio server for the microphone");
  return std::make_shared<GstLocalTrack>(TrackKind::audio, "microphone",
                                         parseBin("pulsesrc ! audioconvert ! audioresample"), GstLocalTrack::Format{});
}

std::shared_ptr<GstLocalTrack> GstCaptureSources::desktopAudio() {
  probe("pulsesrc", "@DEFAULT_MONITOR@", "no audio server for the desktop sound");
  return std::make_shared<GstLocalTrack>(TrackKind::audio, "desktop-audio",
                                         parseBin("pulsesrc device=@DEFAULT_MONITOR@ ! audioconvert ! audioresample"),
                                         GstLocalTrack::Format{});
}

}  // namespace vx::webrtc::gst
