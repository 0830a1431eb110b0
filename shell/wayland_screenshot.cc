// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/wayland_screenshot.h"

#include <gst/gst.h>

#include <mutex>
#include <utility>

namespace vx::shell {

namespace {

constexpr unsigned kLimitMs = 10000;

// One screenshot under way; frees itself once it has answered.
struct Shot {
  ScreenshotDone done;
  std::shared_ptr<rt::MutterRemoteSession> session;
  GstElement* pipeline = nullptr;
  guint timeout = 0;
  guint busWatch = 0;
  // Written by the streaming thread, read on the main loop.
  std::mutex lock;
  std::optional<std::vector<std::uint8_t>> png;
  bool answered = false;

  void finish() {
    if (answered) return;
    answered = true;
    if (timeout) g_source_remove(timeout);
    timeout = 0;
    std::optional<std::vector<std::uint8_t>> result;
    {
      std::lock_guard<std::mutex> g(lock);
      result = std::move(png);
    }
    if (pipeline) {
      if (busWatch) g_source_remove(busWatch);
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
      pipeline = nullptr;
    }
    if (session) session->stop();
    auto callback = std::move(done);
    delete this;
    callback(std::move(result));
  }

  void capture(std::uint32_t node) {
    GError* error = nullptr;
    const std::string description = "pipewiresrc path=" + std::to_string(node) +
                                    " num-buffers=1 ! video/x-raw ! videoconvert ! pngenc snapshot=true ! "
                                    "fakesink name=sink signal-handoffs=true";
    pipeline = gst_parse_launch(description.c_str(), &error);
    g_clear_error(&error);
    if (!pipeline) return finish();
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
                       auto* shot = static_cast<Shot*>(data);
                       GstMapInfo map;
                       if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
                       std::lock_guard<std::mutex> g(shot->lock);
                       if (!shot->png) shot->png.emplace(map.data, map.data + map.size);
                       gst_buffer_unmap(buffer, &map);
                     }),
                     this);
    gst_object_unref(sink);
    GstBus* bus = gst_element_get_bus(pipeline);
    // The end of the stream (one frame) or an error: answer on the main loop.
    busWatch = gst_bus_add_watch(
        bus,
        [](GstBus*, GstMessage* m, gpointer data) -> gboolean {
          if (GST_MESSAGE_TYPE(m) != GST_MESSAGE_EOS && GST_MESSAGE_TYPE(m) != GST_MESSAGE_ERROR)
            return G_SOURCE_CONTINUE;
          auto* shot = static_cast<Shot*>(data);
          shot->busWatch = 0;
          shot->finish();
          return G_SOURCE_REMOVE;
        },
        this);
    gst_object_unref(bus);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) finish();
  }
};

}  // namespace

void WaylandScreenshot(const std::shared_ptr<rt::MutterHost>& host, const std::string& connector, ScreenshotDone done) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  auto* shot = new Shot();
  shot->done = std::move(done);
  shot->timeout = g_timeout_add(
      kLimitMs,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Shot*>(data);
        s->timeout = 0;
        s->finish();
        return G_SOURCE_REMOVE;
      },
      shot);
  shot->session = rt::MutterRemoteSession::start(
      host->busAddress(), connector, rt::MutterRemoteSession::Cursor::embedded,
      [shot](const rt::MutterStream& stream, const std::string& error) {
        if (!error.empty()) return shot->finish();
        shot->capture(stream.node);
      },
      rt::MutterRemoteSession::Mode::screenCastOnly);
}

}  // namespace vx::shell
