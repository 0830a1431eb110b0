// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_webrtc_stack.h"

#include <stdexcept>

namespace vx::test {

// Answers connection, media and renderer requests with fakes that share one call log and stay
// reachable through the public vectors. A media request is recorded before its error is checked,
// so a failed one still appears in displayRequests or userRequests. Display and user streams draw
// their name suffix from one counter, so the numbers follow the order of successful requests
// across both kinds.
Task<std::shared_ptr<webrtc::PeerConnection>> FakeWebRtcStack::createPeerConnection(
    const webrtc::PeerConnectionConfig& config) {
  calls->push_back("stack.createPeerConnection");
  auto pc = std::make_shared<FakePeerConnection>(config, calls);
  peers.push_back(pc);
  co_return pc;
}

Task<std::shared_ptr<webrtc::MediaStream>> FakeWebRtcStack::getDisplayMedia(
    const webrtc::DisplayMediaOptions& options) {
  displayRequests.push_back(options);
  calls->push_back("stack.getDisplayMedia");
  // The current request is already in displayRequests. With displayMediaErrorAfter at 2, the first
  // two calls see sizes 1 and 2 and succeed, and the third sees 3 > 2 and throws. Without that
  // limit, a set error fails every request.
  bool failNow = displayMediaError &&
                 (!displayMediaErrorAfter || static_cast<int>(displayRequests.size()) > *displayMediaErrorAfter);
  if (failNow) throw std::runtime_error(*displayMediaError);
  std::string n = std::to_string(nextId_++);
  std::vector<std::shared_ptr<webrtc::MediaTrack>> tracks{
      std::make_shared<FakeMediaTrack>("screen-video-" + n, webrtc::TrackKind::video, calls)};
  if (options.audio) {
    tracks.push_back(std::make_shared<FakeMediaTrack>("screen-audio-" + n, webrtc::TrackKind::audio, calls));
  }
  auto stream = std::make_shared<FakeMediaStream>("screen-" + n, tracks, calls);
  displayStreams.push_back(stream);
  co_return stream;
}

Task<std::shared_ptr<webrtc::MediaStream>> FakeWebRtcStack::getUserMedia(const webrtc::UserMediaOptions& options) {
  userRequests.push_back(options);
  if (userMediaError) throw std::runtime_error(*userMediaError);
  std::string n = std::to_string(nextId_++);
  std::vector<std::shared_ptr<webrtc::MediaTrack>> tracks;
  // With userMediaHasTracks false the request still succeeds and uses up an id, but the stream has
  // no tracks.
  if (userMediaHasTracks && options.video)
    tracks.push_back(std::make_shared<FakeMediaTrack>("camera-" + n, webrtc::TrackKind::video, calls));
  if (userMediaHasTracks && options.audio)
    tracks.push_back(std::make_shared<FakeMediaTrack>("mic-" + n, webrtc::TrackKind::audio, calls));
  auto stream = std::make_shared<FakeMediaStream>("user-" + n, tracks, calls);
  userStreams.push_back(stream);
  co_return stream;
}

Task<std::vector<webrtc::DesktopSource>> FakeWebRtcStack::desktopSources() {
  if (desktopSourcesError) throw std::runtime_error(*desktopSourcesError);
  co_return sources;
}

std::shared_ptr<webrtc::VideoRenderer> FakeWebRtcStack::createVideoRenderer() {
  auto r = std::make_shared<FakeVideoRenderer>();
  renderers.push_back(r);
  return r;
}

}  // namespace vx::test
