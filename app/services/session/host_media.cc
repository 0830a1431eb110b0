// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/host_media.h"

#include <stdexcept>
#include <string>

#include "app/services/session/media_streams.h"
#include "base/log.h"

namespace vx {
namespace {

// The monitor's rectangle, when the list knows where it is.
std::optional<webrtc::CaptureRegion> regionOf(const std::vector<ScreenInfo>& screens, std::int64_t index) {
  // A rectangle needs an index inside the list, a known position and a positive size; otherwise
  // the capture gets no region and depends on the source id.
  if (index < 0 || index >= static_cast<std::int64_t>(screens.size())) return std::nullopt;
  const ScreenInfo& s = screens[static_cast<std::size_t>(index)];
  if (!s.x || !s.y || s.width <= 0 || s.height <= 0) return std::nullopt;
  return webrtc::CaptureRegion{static_cast<int>(*s.x), static_cast<int>(*s.y), static_cast<int>(s.width),
                               static_cast<int>(s.height)};
}

}  // namespace

std::shared_ptr<HostMedia> HostMedia::create(std::shared_ptr<webrtc::WebRtcStack> stack,
                                             std::shared_ptr<InputInjector> injector, bool audioEnabled,
                                             std::weak_ptr<Session> session) {
  return std::shared_ptr<HostMedia>(
      new HostMedia(std::move(stack), std::move(injector), audioEnabled, std::move(session)));
}

HostMedia::HostMedia(std::shared_ptr<webrtc::WebRtcStack> stack, std::shared_ptr<InputInjector> injector,
                     bool audioEnabled, std::weak_ptr<Session> session)
    : stack_(std::move(stack)),
      injector_(std::move(injector)),
      audioEnabled_(audioEnabled),
      session_(std::move(session)) {}

Task<bool> HostMedia::capture() {
  // self and the locked session keep both objects alive across every co_await below.
  auto self = shared_from_this();
  auto session = session_.lock();
  if (!session) co_return false;
  if (injector_) co_await injector_->releaseAll();
  // The old list goes before the new one is awaited, so the state shows no stale monitors
  // meanwhile.
  session->storeState([](SessionState& state) { state.screens.clear(); });
  std::vector<ScreenInfo> screens;
  if (injector_) screens = co_await injector_->listScreens();
  // Without an injector, or when it lists nothing, the WebRTC stack's sources fill the list. If
  // that throws, the list stays empty and the capture goes on without a source id.
  if (screens.empty()) {
    try {
      auto sources = co_await stack_->desktopSources();
      for (std::size_t i = 0; i < sources.size(); ++i) {
        screens.push_back(ScreenInfo{static_cast<std::int64_t>(i), sources[i].name, 0, 0, i == 0, sources[i].id});
      }
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("desktopCapturer unavailable: ") + e.what());
    }
  }
  // The index may come from a longer list: index 2 with two monitors left becomes 0.
  session->storeState([&screens](SessionState& state) {
    state.screens = screens;
    if (state.screenIndex >= static_cast<std::int64_t>(state.screens.size())) state.screenIndex = 0;
  });
  const std::int64_t index = session->state().screenIndex;
  // The injector keeps its selection between sessions: align it with the
  // monitor captured here, so that input lands where the video comes from.
  if (injector_ && !screens.empty()) co_await injector_->selectScreen(index);

  bool separateCursor = false;
  // The client draws the cursor only if it may control the host and the injector has an image to
  // give; the image itself is not used here.
  if (session->state().hasRight(SessionRight::control) && injector_) {
    separateCursor = (co_await injector_->cursorImage(-1)).has_value();
  }
  const SessionState& state = session->state();
  webrtc::DisplayMediaOptions options;
  options.frameRate = captureFrameRate(state.quality);
  options.drawCursor = !separateCursor;
  // The host's sound is the visitor's to hear only when the audio right was granted.
  options.audio = audioEnabled_ && state.hasRight(SessionRight::audio);
  options.region = regionOf(state.screens, state.screenIndex);
  if (!state.screens.empty()) options.sourceId = state.screens[static_cast<std::size_t>(state.screenIndex)].sourceId;
  auto stream = co_await stack_->getDisplayMedia(options);
  auto pc = session->peerConnection();
  // The session may have ended during the awaits. The stream is not in captureStream_ yet, so
  // release() could not reach it and it must go here.
  if (session->stopped() || !pc) {
    stopAndDispose(stream);
    co_return false;
  }
  // Stored before the addTrack() awaits, so that a release() running between them finds the
  // stream.
  captureStream_ = stream;
  separateCursor_ = separateCursor;
  for (const auto& track : stream->tracks()) co_await pc->addTrack(track, stream);
  // Comes after addTrack(), because the parameters go only to senders that already carry video.
  const QualityMode mode = session->state().quality;
  co_await applyQuality(mode);
  co_return true;
}

Task<void> HostMedia::applyQuality(QualityMode mode) {
  profile_ = qualityProfile(mode);
  // A new estimator forgets the smallest round trip and the reduced target, and starts again at
  // the mode's full rate.
  link_.emplace(profile_.maxBitrate, profile_.maxFramerate);
  co_await applyToSenders(profile_);
}

Task<void> HostMedia::adaptToLink(LinkEstimator::Feedback feedback) {
  if (!link_) co_return;
  // A copy is needed: target() refers to the estimator's own member, which update() overwrites, so
  // a reference would compare equal every time.
  const LinkEstimator::Target before = link_->target();
  const LinkEstimator::Target after = link_->update(feedback);
  if (after == before) co_return;
  // The limits start from the mode's full profile, not from the last limited one, so they can rise
  // again when the link recovers.
  co_await applyToSenders(limitedTo(profile_, after));
}

Task<void> HostMedia::applyToSenders(QualityProfile profile) {
  auto self = shared_from_this();
  auto session = session_.lock();
  auto pc = session ? session->peerConnection() : nullptr;
  if (!pc) co_return;
  // A failure here is only logged, so neither capture() nor a screen switch fails because of it.
  try {
    for (const auto& sender : pc->senders()) {
      if (!carriesVideo(sender)) continue;
      // The sender's current parameters are the starting point, so what the profile does not set
      // keeps its value.
      webrtc::RtpParameters p = sender->parameters();
      applyQualityProfile(p, profile);
      co_await sender->setParameters(std::move(p));
    }
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("setParameters failed: ") + e.what());
  }
}

Task<void> HostMedia::switchScreen(std::int64_t index) {
  auto self = shared_from_this();
  auto session = session_.lock();
  if (!session) co_return;
  const std::int64_t previous = session->state().screenIndex;
  if (index < 0 || index >= static_cast<std::int64_t>(session->state().screens.size()) || index == previous) co_return;
  // Stored before the first co_await, so a second call for the same monitor returns early; a
  // failed capture puts the old index back below.
  session->storeState([index](SessionState& state) { state.screenIndex = index; });
  if (injector_) co_await injector_->selectScreen(index);
  const ScreenInfo screen = session->state().screens[static_cast<std::size_t>(index)];
  auto region = regionOf(session->state().screens, index);
  auto pc = session->peerConnection();
  bool failed = false;
  if ((screen.sourceId || region) && pc && !session->stopped()) {
    try {
      webrtc::DisplayMediaOptions options;
      options.frameRate = 60;
      options.drawCursor = !separateCursor_;
      // Sound stays with the first capture, whose audio track remains on its sender; only video is
      // replaced.
      options.audio = false;
      options.sourceId = screen.sourceId;
      options.region = region;
      auto stream = co_await stack_->getDisplayMedia(options);
      auto track = firstTrack(stream, webrtc::TrackKind::video);
      // The stream is disposed before the throw because the handler below cannot see it.
      if (!track) {
        stopAndDispose(stream);
        throw std::runtime_error("the new capture has no video track");
      }
      if (session->stopped()) {
        stopAndDispose(stream);
        co_return;
      }
      // The senders get the new track before the old one is stopped, so none is left on a stopped
      // track.
      for (const auto& sender : pc->senders()) {
        if (carriesVideo(sender)) co_await sender->replaceTrack(track);
      }
      // Only the old video stops. The stream is kept, not disposed, since its audio may still be
      // playing to the client; release() disposes it.
      if (auto old = captureStream_) {
        for (const auto& t : old->tracks()) {
          if (t->kind() == webrtc::TrackKind::video) t->stop();
        }
        retiredCaptureStreams_.push_back(old);
      }
      captureStream_ = stream;
      const QualityMode mode = session->state().quality;
      co_await applyQuality(mode);
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("switch screen failed: ") + e.what());
      // C++ allows no co_await inside a handler, so the failure is noted here and undone after it.
      failed = true;
    }
  }
  if (failed) {
    // The old capture stays on the senders: input goes back to its monitor.
    session->storeState([previous](SessionState& state) { state.screenIndex = previous; });
    if (injector_ && !session->stopped()) co_await injector_->selectScreen(previous);
  }
  // Told after success and failure alike, once the index is final.
  session->mediaChanged();
}

void HostMedia::showRemoteCamera(std::shared_ptr<webrtc::MediaStream> stream) {
  // The renderer survives hideRemoteCamera(), so a camera that comes back uses the same one.
  if (!cameraRenderer_) cameraRenderer_ = stack_->createVideoRenderer();
  remoteCameraStream_ = std::move(stream);
  cameraRenderer_->setStream(remoteCameraStream_);
}

void HostMedia::hideRemoteCamera() {
  remoteCameraStream_.reset();
  if (cameraRenderer_) cameraRenderer_->setStream(nullptr);
}

// A second call finds a null stream and an empty list, and stopAndDispose() ignores null.
void HostMedia::release() {
  hideRemoteCamera();
  stopAndDispose(captureStream_);
  captureStream_.reset();
  for (const auto& stream : retiredCaptureStreams_) stopAndDispose(stream);
  retiredCaptureStreams_.clear();
}

void HostMedia::dispose() {
  if (cameraRenderer_) cameraRenderer_->dispose();
}

}  // namespace vx
