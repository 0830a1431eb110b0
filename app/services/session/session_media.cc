// Host capture of the selected monitor, the quality modes on the video
// senders, screen switching by track replacement, and the client's camera,
// microphone and recording toggles.
#include "base/log.h"
#include "app/services/session/quality_profile.h"
#include "app/services/session/session_engine.h"

namespace vx {
namespace {

void stopAndDispose(const std::shared_ptr<webrtc::MediaStream>& stream) {
  if (!stream) return;
  for (const auto& t : stream->tracks()) {
    try {
      t->stop();
    } catch (const std::exception&) {
    }
  }
  try {
    stream->dispose();
  } catch (const std::exception&) {
  }
}

std::shared_ptr<webrtc::MediaTrack> firstTrack(const std::shared_ptr<webrtc::MediaStream>& stream,
                                               webrtc::TrackKind kind) {
  if (!stream) return nullptr;
  for (const auto& t : stream->tracks()) {
    if (t && t->kind() == kind) return t;
  }
  return nullptr;
}

bool carriesVideo(const std::shared_ptr<webrtc::RtpSender>& sender) {
  auto track = sender ? sender->track() : nullptr;
  return track && track->kind() == webrtc::TrackKind::video;
}

}  // namespace

std::optional<webrtc::CaptureRegion> SessionEngine::regionOf(std::int64_t index) const {
  if (index < 0 || index >= static_cast<std::int64_t>(screens_.size())) return std::nullopt;
  const ScreenInfo& s = screens_[static_cast<std::size_t>(index)];
  if (!s.x || !s.y || s.width <= 0 || s.height <= 0) return std::nullopt;
  return webrtc::CaptureRegion{static_cast<int>(*s.x), static_cast<int>(*s.y), static_cast<int>(s.width),
                               static_cast<int>(s.height)};
}

Task<void> SessionEngine::captureScreen() {
  auto self = shared_from_this();
  if (injector_) co_await injector_->releaseAll();
  screens_.clear();
  if (injector_) screens_ = co_await injector_->listScreens();
  if (screens_.empty()) {
    try {
      auto sources = co_await stack_->desktopSources();
      for (std::size_t i = 0; i < sources.size(); ++i) {
        screens_.push_back(ScreenInfo{static_cast<std::int64_t>(i), sources[i].name, 0, 0, i == 0, sources[i].id});
      }
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("desktopCapturer unavailable: ") + e.what());
    }
  }
  if (screenIndex_ >= static_cast<std::int64_t>(screens_.size())) screenIndex_ = 0;
  // The injector keeps its selection between sessions: align it with the
  // monitor captured here, so that input lands where the video comes from.
  if (injector_ && !screens_.empty()) co_await injector_->selectScreen(screenIndex_);

  bool separateCursor = false;
  if (hasRight(SessionRight::control) && injector_) {
    separateCursor = (co_await injector_->cursorImage(-1)).has_value();
  }
  webrtc::DisplayMediaOptions options;
  options.frameRate = captureFrameRate(quality_);
  options.drawCursor = !separateCursor;
  // The host's sound is the visitor's to hear only when the audio right was granted.
  options.audio = audioEnabled_ && hasRight(SessionRight::audio);
  options.region = regionOf(screenIndex_);
  if (!screens_.empty()) options.sourceId = screens_[static_cast<std::size_t>(screenIndex_)].sourceId;
  auto stream = co_await stack_->getDisplayMedia(options);
  auto pc = pc_;
  if (stopped() || !pc) {
    stopAndDispose(stream);
    co_return;
  }
  captureStream_ = stream;
  separateCursor_ = separateCursor;
  for (const auto& track : stream->tracks()) co_await pc->addTrack(track, stream);
  co_await applyQuality();
  startCursorTimer(separateCursor);
}

Task<void> SessionEngine::applyQuality(QualityMode mode) {
  auto self = shared_from_this();
  auto pc = pc_;
  if (!pc) co_return;
  QualityProfile profile = qualityProfile(mode);
  try {
    for (const auto& sender : pc->senders()) {
      if (!carriesVideo(sender)) continue;
      webrtc::RtpParameters p = sender->parameters();
      applyQualityProfile(p, profile);
      co_await sender->setParameters(std::move(p));
    }
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("setParameters failed: ") + e.what());
  }
}

Task<void> SessionEngine::switchScreen(std::int64_t index) {
  auto self = shared_from_this();
  if (index < 0 || index >= static_cast<std::int64_t>(screens_.size()) || index == screenIndex_) co_return;
  std::int64_t previous = screenIndex_;
  screenIndex_ = index;
  if (injector_) co_await injector_->selectScreen(index);
  const ScreenInfo screen = screens_[static_cast<std::size_t>(index)];
  auto region = regionOf(index);
  auto pc = pc_;
  bool failed = false;
  if ((screen.sourceId || region) && pc && !stopped()) {
    try {
      webrtc::DisplayMediaOptions options;
      options.frameRate = 60;
      options.drawCursor = !separateCursor_;
      options.audio = false;
      options.sourceId = screen.sourceId;
      options.region = region;
      auto stream = co_await stack_->getDisplayMedia(options);
      auto track = firstTrack(stream, webrtc::TrackKind::video);
      if (!track) {
        stopAndDispose(stream);
        throw std::runtime_error("the new capture has no video track");
      }
      if (stopped()) {
        stopAndDispose(stream);
        co_return;
      }
      for (const auto& sender : pc->senders()) {
        if (carriesVideo(sender)) co_await sender->replaceTrack(track);
      }
      if (auto old = captureStream_) {
        for (const auto& t : old->tracks()) {
          if (t->kind() == webrtc::TrackKind::video) t->stop();
        }
        retiredCaptureStreams_.push_back(old);
      }
      captureStream_ = stream;
      co_await applyQuality();
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("switch screen failed: ") + e.what());
      failed = true;
    }
  }
  if (failed) {
    // The old capture stays on the senders: input goes back to its monitor.
    screenIndex_ = previous;
    if (injector_ && !stopped()) co_await injector_->selectScreen(previous);
  }
  notify();
}

Task<std::optional<std::string>> SessionEngine::toggleCamera() { return toggleUserMedia(true); }

Task<std::optional<std::string>> SessionEngine::toggleMicrophone() { return toggleUserMedia(false); }

Task<std::optional<std::string>> SessionEngine::toggleUserMedia(bool camera) {
  auto self = shared_from_this();
  if (!pc_ || role_ == SessionRole::host) co_return std::string("not_connected");
  try {
    bool on = camera ? cameraOn_ : micOn_;
    if (on) {
      auto sender = camera ? std::exchange(cameraSender_, nullptr) : std::exchange(micSender_, nullptr);
      auto stream = camera ? std::exchange(cameraStream_, nullptr) : std::exchange(micStream_, nullptr);
      (camera ? cameraOn_ : micOn_) = false;
      co_await removeLocalMedia(sender, stream);
    } else {
      webrtc::UserMediaOptions options;
      options.audio = !camera;
      options.video = camera;
      auto kind = camera ? webrtc::TrackKind::video : webrtc::TrackKind::audio;
      auto stream = co_await stack_->getUserMedia(options);
      auto track = firstTrack(stream, kind);
      if (!track) {
        stopAndDispose(stream);
        co_return std::string(camera ? "no_camera" : "no_microphone");
      }
      auto pc = pc_;
      if (!pc || stopped()) {
        stopAndDispose(stream);
        co_return std::string("not_connected");
      }
      auto sender = co_await pc->addTrack(track, stream);
      (camera ? cameraSender_ : micSender_) = sender;
      (camera ? cameraStream_ : micStream_) = stream;
      (camera ? cameraOn_ : micOn_) = true;
    }
    notify();
    co_await renegotiate();
    co_return std::nullopt;
  } catch (const std::exception& e) {
    log(std::string(camera ? "camera toggle failed: " : "microphone toggle failed: ") + e.what());
  }
  co_return std::string("media_failed");
}

Task<void> SessionEngine::removeLocalMedia(std::shared_ptr<webrtc::RtpSender> sender,
                                           std::shared_ptr<webrtc::MediaStream> stream) {
  auto self = shared_from_this();
  if (sender) {
    if (auto pc = pc_) {
      try {
        co_await pc->removeTrack(sender);
      } catch (const std::exception& e) {
        log(LogLevel::kWarning, std::string("removeTrack failed: ") + e.what());
      }
    }
  }
  stopAndDispose(stream);
}

Task<std::optional<std::string>> SessionEngine::toggleRecording(std::string path) {
  (void)path;
  if (!hasRight(SessionRight::record)) co_return std::string("not_allowed");
  if (!remoteVideoShown_) co_return std::string("no_video");
  co_return std::string("unsupported_platform");
}

}  // namespace vx
