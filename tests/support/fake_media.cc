// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_media.h"

#include <stdexcept>

namespace vx::test {

// These fakes keep their state in members, while tracks, streams and senders also append to one
// shared log, which shows the order of calls across objects. The log pointer is used unchecked, so
// it must not be null.
void FakeMediaTrack::stop() {
  stopped_ = true;
  log_->push_back("track.stop " + id_);
}

void FakeMediaStream::dispose() {
  disposed_ = true;
  log_->push_back("stream.dispose " + id_);
}

FakeRtpSender::FakeRtpSender(std::shared_ptr<webrtc::MediaTrack> track, int encodings, std::shared_ptr<CallLog> log)
    : track_(std::move(track)), log_(std::move(log)) {
  // Creates default encodings, three for a count of 3. The count must not be negative: the cast
  // would turn -1 into a huge size.
  parameters_.encodings.resize(static_cast<std::size_t>(encodings));
}

Task<void> FakeRtpSender::setParameters(webrtc::RtpParameters p) {
  // Counts attempts, including those that throw and leave the parameters unchanged.
  ++setParametersCount;
  if (setParametersError) throw std::runtime_error(*setParametersError);
  parameters_ = std::move(p);
  co_return;
}

Task<void> FakeRtpSender::replaceTrack(std::shared_ptr<webrtc::MediaTrack> track) {
  // Thrown before logging, so a refused replacement leaves no trace in the log or in replacedWith.
  if (replaceTrackError) throw std::runtime_error(*replaceTrackError);
  log_->push_back("sender.replaceTrack " + (track ? track->id() : std::string("none")));
  replacedWith.push_back(track);
  track_ = std::move(track);
  co_return;
}

void FakeVideoRenderer::setStream(std::shared_ptr<webrtc::MediaStream> s) { stream = std::move(s); }

}  // namespace vx::test
