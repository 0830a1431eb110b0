// SPDX-License-Identifier: GPL-3.0-or-later
// The busy screen of the video benchmarks and the probe that times a change
// of it until a decoded frame shows it. busy() draws six rectangles of random
// colours inside an area; probe() gives the 64 x 64 square at (8, 8) a new
// colour and notes when the X server had drawn it; check() looks at a decoded
// BGRx frame (from any thread: the plain pipelines check on their streaming
// thread) and records the latency when the frame shows the new colour.
#pragma once

#include <glib.h>
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Success, Status, Bool) would break other headers.
#include <X11/Xlib.h>

namespace vx::bench {

class ScreenProbe {
 public:
  // Rectangles start within (100, 100) .. (100 + areaWidth, 100 + areaHeight)
  // and measure up to 50 + maxWidth by 50 + maxHeight.
  ScreenProbe(int areaWidth, int areaHeight, int maxWidth, int maxHeight)
      : d_(XOpenDisplay(nullptr)), areaW_(areaWidth), areaH_(areaHeight), maxW_(maxWidth), maxH_(maxHeight) {
    if (!d_) throw std::runtime_error("no X display");
    root_ = DefaultRootWindow(d_);
    gc_ = XCreateGC(d_, root_, 0, nullptr);
  }
  ~ScreenProbe() {
    XFreeGC(d_, gc_);
    XCloseDisplay(d_);
  }
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;

  void busy() {
    for (int i = 0; i < 6; ++i) {
      XSetForeground(d_, gc_, rng_() & 0xffffff);
      XFillRectangle(d_, root_, gc_, 100 + rng_() % areaW_, 100 + rng_() % areaH_, 50 + rng_() % maxW_,
                     50 + rng_() % maxH_);
    }
    XFlush(d_);
  }
  // A still desktop: many small fields of colour over the whole screen, as
  // text and window edges give an encoder fine detail to keep.
  void desktop(int width, int height) {
    XSetForeground(d_, gc_, 0x3a6ea5);
    XFillRectangle(d_, root_, gc_, 0, 0, width, height);
    for (int i = 0; i < 6000; ++i) {
      XSetForeground(d_, gc_, rng_() & 0xffffff);
      XFillRectangle(d_, root_, gc_, rng_() % width, rng_() % height, 2 + rng_() % 14, 2 + rng_() % 10);
    }
    XSync(d_, False);
  }
  void probe() {
    static const unsigned long colours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0xff00ff};
    idx_ = (idx_ + 1) % 6;
    XSetForeground(d_, gc_, colours[idx_]);
    XFillRectangle(d_, root_, gc_, 8, 8, 64, 64);
    XSync(d_, False);
    expected_.store(colours[idx_]);
    drawnAt_.store(g_get_monotonic_time());
    seen_.store(false);
  }
  // scale: the frame's size over the screen's (a sender that scales down
  // its video), to look at the square's middle where the frame has it.
  void check(const std::uint8_t* pixels, int stride, int width, double scale = 1.0) {
    const int at = static_cast<int>(40 * scale);
    if (seen_.load() || width < 2 * at) return;
    const std::uint8_t* p = pixels + at * stride + at * 4;
    const unsigned long want = expected_.load();
    auto near = [](int a, int b) { return std::abs(a - b) < 40; };
    if (near(p[2], (want >> 16) & 0xff) && near(p[1], (want >> 8) & 0xff) && near(p[0], want & 0xff)) {
      seen_.store(true);
      std::lock_guard<std::mutex> l(m_);
      latencies_.push_back((g_get_monotonic_time() - drawnAt_.load()) / 1000.0);
    }
  }
  // Whether a decoded frame has shown the last probe's colour.
  bool seen() const { return seen_.load(); }
  // The latencies since the last call (ms); a pending probe is dropped.
  std::vector<double> take() {
    seen_.store(true);
    std::lock_guard<std::mutex> l(m_);
    return std::exchange(latencies_, {});
  }

 private:
  Display* d_;
  Window root_;
  GC gc_;
  int areaW_, areaH_, maxW_, maxH_;
  std::mt19937 rng_{42};
  int idx_ = 0;
  std::atomic<unsigned long> expected_{0};
  std::atomic<std::int64_t> drawnAt_{0};
  std::atomic<bool> seen_{true};
  std::mutex m_;
  std::vector<double> latencies_;
};

// Checks every frame an appsink (BGRx caps) receives on its streaming
// thread and counts them: the plain pipelines' floors.
inline void probeAppSink(GstElement* appsink, ScreenProbe& screen, std::atomic<std::uint64_t>& frames) {
  struct Ctx {
    ScreenProbe* screen;
    std::atomic<std::uint64_t>* frames;
  };
  GstAppSinkCallbacks cb{};
  cb.new_sample = [](GstAppSink* s, gpointer data) -> GstFlowReturn {
    auto* c = static_cast<Ctx*>(data);
    GstSample* sample = gst_app_sink_pull_sample(s);
    GstVideoInfo info;
    GstVideoFrame f;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_video_frame_map(&f, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
      c->screen->check(static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&f, 0)),
                       GST_VIDEO_FRAME_PLANE_STRIDE(&f, 0), GST_VIDEO_FRAME_WIDTH(&f));
      gst_video_frame_unmap(&f);
    }
    gst_sample_unref(sample);
    c->frames->fetch_add(1);
    return GST_FLOW_OK;
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &cb, new Ctx{&screen, &frames},
                             [](gpointer d) { delete static_cast<Ctx*>(d); });
}

}  // namespace vx::bench
