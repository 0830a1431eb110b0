// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_webrtc_stack.h"

#include <gst/gst.h>

#include <stdexcept>

#include "app/services/webrtc/gst/gst_capture_sources.h"
#include "app/services/webrtc/gst/gst_media_stream.h"
#include "app/services/webrtc/gst/gst_peer_connection.h"
#include "app/services/webrtc/gst/gst_recorder.h"
#include "app/services/webrtc/gst/gst_remote_track.h"
#include "app/services/webrtc/gst/gst_video_renderer.h"
#include "app/services/webrtc/gst/gst_wayland_capture.h"
#include "app/services/webrtc/gst/x11_error_guard.h"
#include "app/services/webrtc/gst/x11_screens.h"
#include "base/log.h"

namespace vx::webrtc::gst {

namespace {
constexpr const char* kScreenPrefix = "screen:";
}

GstWebRtcStack::GstWebRtcStack() : GstWebRtcStack(rt::MutterHost::forProcess()) {}

GstWebRtcStack::GstWebRtcStack(std::shared_ptr<rt::MutterHost> wayland) : wayland_(std::move(wayland)) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  installX11ErrorGuard();
}

Task<std::shared_ptr<PeerConnection>> GstWebRtcStack::createPeerConnection(const PeerConnectionConfig& config) {
  co_return GstPeerConnection::create(config);
}

Task<std::shared_ptr<MediaStream>> GstWebRtcStack::getDisplayMedia(const DisplayMediaOptions& options) {
  std::optional<CaptureRegion> region = options.region;
  std::vector<std::shared_ptr<MediaTrack>> tracks;
  if (wayland_) {
    std::shared_ptr<MediaTrack> screen =
        co_await GstWaylandCapture::display(wayland_, region, options.frameRate, options.drawCursor);
    tracks.push_back(std::move(screen));
  } else {
    if (!region && options.sourceId) {
      const std::string& id = *options.sourceId;
      if (id.rfind(kScreenPrefix, 0) != 0) throw std::invalid_argument("unknown capture source: " + id);
      const auto monitors = X11Screens::monitors();
      const std::size_t index = std::stoul(id.substr(std::string(kScreenPrefix).size()));
      if (index >= monitors.size()) throw std::invalid_argument("unknown capture source: " + id);
      region = X11Screens::regionOf(monitors[index]);
    }
    tracks.push_back(GstCaptureSources::display(region, options.frameRate, options.drawCursor));
  }
  if (options.audio) {
    // The screen is what matters: without a sound server the capture goes
    // on without sound.
    try {
      tracks.push_back(GstCaptureSources::desktopAudio());
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("display audio unavailable: ") + e.what());
    }
  }
  co_return std::make_shared<GstMediaStream>(std::move(tracks));
}

Task<std::shared_ptr<MediaStream>> GstWebRtcStack::getUserMedia(const UserMediaOptions& options) {
  if (!options.audio && !options.video) throw std::invalid_argument("getUserMedia: neither audio nor video requested");
  std::vector<std::shared_ptr<MediaTrack>> tracks;
  // Unlike desktop sound in getDisplayMedia, a failing camera or microphone is not caught here and
  // fails the whole request.
  if (options.video) tracks.push_back(GstCaptureSources::camera(options.width, options.height, options.frameRate));
  if (options.audio) tracks.push_back(GstCaptureSources::microphone());
  co_return std::make_shared<GstMediaStream>(std::move(tracks));
}

Task<std::vector<DesktopSource>> GstWebRtcStack::desktopSources() {
  std::vector<DesktopSource> out;
  // On Wayland the input channel lists the compositor's monitors; a source
  // without a rectangle captures the primary one.
  if (wayland_) co_return out;
  const auto monitors = X11Screens::monitors();
  for (std::size_t i = 0; i < monitors.size(); ++i)
    out.push_back(DesktopSource{kScreenPrefix + std::to_string(i), monitors[i].name});
  co_return out;
}

std::shared_ptr<VideoRenderer> GstWebRtcStack::createVideoRenderer() { return std::make_shared<GstVideoRenderer>(); }

std::shared_ptr<MediaRecorder> GstWebRtcStack::createRecorder(const std::shared_ptr<MediaStream>& stream) {
  if (!stream) return nullptr;
  for (const auto& track : stream->tracks()) {
    auto remote = std::dynamic_pointer_cast<GstRemoteTrack>(track);
    if (remote && remote->kind() == TrackKind::video && remote->tap()) return GstRecorder::create(remote->tap());
  }
  return nullptr;
}

}  // namespace vx::webrtc::gst
