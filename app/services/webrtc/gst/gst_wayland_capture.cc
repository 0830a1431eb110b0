// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_wayland_capture.h"

#include <stdexcept>
#include <string>

#include "base/completer.h"

namespace vx::webrtc::gst {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);

ElementRef parseBin(const std::string& description) {
  GError* raw = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &raw);
  ErrorPtr error(raw);
  if (!bin) throw std::runtime_error("cannot build source: " + std::string(error ? error->message : description));
  return ElementRef::adopt(bin);
}

// The screen track holds its remote-desktop session: stopping the track (the
// hosted session's clean-up) ends the session at once, whoever still holds
// the pipeline.
class GstScreenCastTrack : public GstLocalTrack {
 public:
  GstScreenCastTrack(ElementRef source, Format format, std::shared_ptr<rt::MutterRemoteSession> session)
      : GstLocalTrack(TrackKind::video, "screen", std::move(source), format), session_(std::move(session)) {}
  ~GstScreenCastTrack() override { session_->stop(); }
  void stop() override {
    GstLocalTrack::stop();
    session_->stop();
  }

 private:
  std::shared_ptr<rt::MutterRemoteSession> session_;
};

}  // namespace

std::string GstWaylandCapture::connectorAt(const std::vector<rt::MutterMonitor>& monitors,
                                           const std::optional<CaptureRegion>& region) {
  if (!region) return "";
  for (const auto& m : monitors) {
    if (m.x == region->x && m.y == region->y && m.width == region->width && m.height == region->height)
      return m.connector;
  }
  return "";
}

Task<std::shared_ptr<GstLocalTrack>> GstWaylandCapture::display(std::shared_ptr<rt::MutterHost> host,
                                                                std::optional<CaptureRegion> region, int frameRate,
                                                                bool drawCursor) {
  const std::string connector = region ? connectorAt(host->monitors(), region) : "";
  if (region && connector.empty()) throw std::runtime_error("no monitor of the compositor lies at the capture region");
  Completer<rt::MutterStream> started;
  auto session = host->open(
      connector, drawCursor ? rt::MutterRemoteSession::Cursor::embedded : rt::MutterRemoteSession::Cursor::hidden,
      [started](const rt::MutterStream& stream, const std::string& error) mutable {
        if (error.empty()) {
          started.complete(stream);
        } else {
          started.completeError(std::make_exception_ptr(std::runtime_error("screen cast failed: " + error)));
        }
      });
  const rt::MutterStream stream = co_await started.future(kStartLimit);
  if (frameRate <= 0) frameRate = 30;
  // The encoder wants even sizes; the scaler drops the odd last column or row.
  const int width = stream.width & ~1;
  const int height = stream.height & ~1;
  if (width == 0 || height == 0) throw std::runtime_error("the screen cast stream is too small");
  // keepalive-time: the last frame again after one frame time without a new
  // one, so that a still screen still feeds the encoder.
  const std::string d = "pipewiresrc path=" + std::to_string(stream.node) +
                        " do-timestamp=true keepalive-time=" + std::to_string(1000 / frameRate) +
                        " ! video/x-raw ! videorate ! capsfilter name=" + std::string(GstLocalTrack::kRateFilter) +
                        " caps=video/x-raw,framerate=" + std::to_string(frameRate) + "/1";
  co_return std::make_shared<GstScreenCastTrack>(parseBin(d), GstLocalTrack::Format{width, height, frameRate},
                                                 std::move(session));
}

}  // namespace vx::webrtc::gst
