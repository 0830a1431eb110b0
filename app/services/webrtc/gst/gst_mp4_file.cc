// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_mp4_file.h"

#include <gst/app/gstappsrc.h>

#include <chrono>
#include <utility>

#include "app/services/webrtc/media_recorder.h"
#include "base/errors.h"
#include "base/log.h"

namespace vx::webrtc::gst {

namespace {

// One fragment a second: a crash loses at most the last second.
constexpr guint kFragmentMillis = 1000;
// Bounds what waits for a slow disk (about 20 s of 12 Mbit/s video); beyond
// it new frames are dropped rather than memory growing without end.
constexpr guint64 kQueueBytes = 32ull * 1024 * 1024;
constexpr std::chrono::seconds kFinishLimit{5};

// The failure's code from GStreamer's error domain and code.
std::string failureCode(const GError* error) {
  if (error->domain == GST_RESOURCE_ERROR) {
    if (error->code == GST_RESOURCE_ERROR_NO_SPACE_LEFT) return "disk_full";
    return "write_failed";
  }
  return "muxer_failed";
}

}  // namespace

std::shared_ptr<GstMp4File> GstMp4File::open(const std::string& path, GstCaps* caps, OnFailure onFailure) {
  std::shared_ptr<GstMp4File> file(new GstMp4File());
  file->path_ = path;
  file->onFailure_ = std::move(onFailure);
  try {
    file->pipeline_ = ElementRef::adopt(gst_pipeline_new("vexel-recording"));
    // Named so that its streaming thread (the muxer and the file sink run on
    // it) reads "vexel-rec:src" in measurements.
    file->source_ = makeElement("appsrc", "vexel-rec");
    ElementRef parse = makeElement("h264parse");
    ElementRef mux = makeElement("mp4mux");
    ElementRef sink = makeElement("filesink");
    g_object_set(file->source_.get(), "caps", caps, "format", GST_FORMAT_TIME, "is-live", TRUE, "do-timestamp", FALSE,
                 "block", FALSE, "max-bytes", kQueueBytes, nullptr);
    // Drop new frames when full (GstAppLeakyType "upstream").
    g_object_set(file->source_.get(), "leaky-type", 1, nullptr);
    g_object_set(mux.get(), "fragment-duration", kFragmentMillis, nullptr);
    // Unbuffered (buffer-mode 2): each fragment reaches the file when the
    // muxer writes it. With the default buffer a still screen's small
    // fragments sat in memory for minutes, and a crash lost them all.
    g_object_set(sink.get(), "location", path.c_str(), "sync", FALSE, "async", FALSE, "buffer-mode", 2, nullptr);
    GstBin* bin = GST_BIN(file->pipeline_.get());
    for (auto* e : {file->source_.get(), parse.get(), mux.get(), sink.get()}) gst_bin_add(bin, e);
    if (!gst_element_link_many(file->source_.get(), parse.get(), mux.get(), sink.get(), nullptr))
      throw RecordingError("muxer_failed", "cannot link the recording pipeline");
  } catch (const RecordingError&) {
    throw;
  } catch (const std::exception& e) {
    throw RecordingError("muxer_failed", e.what());
  }
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(file->pipeline_.get()));
  file->busWatch_ =
      gst_bus_add_watch_full(bus, G_PRIORITY_DEFAULT, &GstMp4File::onBusMessage, new std::weak_ptr<GstMp4File>(file),
                             [](gpointer d) { delete static_cast<std::weak_ptr<GstMp4File>*>(d); });
  gst_object_unref(bus);
  if (gst_element_set_state(file->pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // The sink could not open the file; the bus holds the reason, read it
    // here rather than later.
    GstBus* b = gst_pipeline_get_bus(GST_PIPELINE(file->pipeline_.get()));
    GstMessage* m = gst_bus_pop_filtered(b, GST_MESSAGE_ERROR);
    gst_object_unref(b);
    std::string code = "write_failed";
    std::string detail = "cannot start the recording pipeline";
    if (m) {
      GError* error = nullptr;
      gst_message_parse_error(m, &error, nullptr);
      if (error) {
        code = failureCode(error);
        detail = error->message;
        g_error_free(error);
      }
      gst_message_unref(m);
    }
    file->release();
    throw RecordingError(code, detail);
  }
  return file;
}

GstMp4File::~GstMp4File() { release(); }

void GstMp4File::release() {
  if (busWatch_) g_source_remove(busWatch_);
  busWatch_ = 0;
  {
    std::lock_guard<std::mutex> lock(sourceMutex_);
    source_.reset();
  }
  if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  pipeline_.reset();
  ended_.complete();
}

void GstMp4File::push(GstBuffer* buffer) {
  std::lock_guard<std::mutex> lock(sourceMutex_);
  if (!source_) return;
  GstClockTime pts = GST_BUFFER_PTS(buffer);
  if (!GST_CLOCK_TIME_IS_VALID(pts)) return;
  GstClockTime base = base_.load();
  if (!GST_CLOCK_TIME_IS_VALID(base)) {
    base_.store(pts);
    base = pts;
  }
  if (pts < base) return;
  GstBuffer* copy = gst_buffer_copy(buffer);  // shares the memory, own timestamps
  GST_BUFFER_PTS(copy) = pts - base;
  GstClockTime dts = GST_BUFFER_DTS(buffer);
  GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_IS_VALID(dts) && dts >= base ? dts - base : pts - base;
  gst_app_src_push_buffer(GST_APP_SRC(source_.get()), copy);  // takes the copy
}

Task<void> GstMp4File::finish() {
  auto self = shared_from_this();
  if (!finishing_) {
    finishing_ = true;
    std::lock_guard<std::mutex> lock(sourceMutex_);
    if (source_) gst_app_src_end_of_stream(GST_APP_SRC(source_.get()));
  }
  try {
    co_await ended_.future(kFinishLimit);
  } catch (const TimeoutError&) {
    log(LogLevel::kWarning, "recording: the muxer did not finish " + path_ + " in time");
  }
  release();
}

void GstMp4File::abort() { release(); }

gboolean GstMp4File::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
  auto self = static_cast<std::weak_ptr<GstMp4File>*>(data)->lock();
  if (!self) return G_SOURCE_REMOVE;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      self->busWatch_ = 0;
      self->release();
      return G_SOURCE_REMOVE;
    case GST_MESSAGE_ERROR:
      self->onError(message);
      return G_SOURCE_REMOVE;
    default:
      return G_SOURCE_CONTINUE;
  }
}

void GstMp4File::onError(GstMessage* message) {
  GError* raw = nullptr;
  gst_message_parse_error(message, &raw, nullptr);
  ErrorPtr error(raw);
  std::string code = error ? failureCode(error.get()) : "muxer_failed";
  std::string detail = error ? error->message : "unknown error";
  busWatch_ = 0;  // the watch ends with this message
  release();
  if (auto onFailure = std::exchange(onFailure_, nullptr)) onFailure(code, detail);
}

}  // namespace vx::webrtc::gst
