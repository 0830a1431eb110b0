// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/session_recording.h"

#include <algorithm>
#include <utility>

#include "base/log.h"

namespace vx {

std::shared_ptr<SessionRecording> SessionRecording::create(std::shared_ptr<webrtc::WebRtcStack> stack,
                                                           std::weak_ptr<RecordingSession> session) {
  return std::shared_ptr<SessionRecording>(new SessionRecording(std::move(stack), std::move(session)));
}

Task<std::optional<std::string>> SessionRecording::toggle(std::shared_ptr<webrtc::MediaStream> video,
                                                          std::string path) {
  auto self = shared_from_this();
  auto session = session_.lock();
  if (!session || session->stopped()) co_return std::string("not_connected");
  // A second press while the first is still finishing the file waits for
  // nothing and changes nothing.
  if (busy_) co_return std::nullopt;
  if (recorder_) {
    busy_ = true;
    co_await finish(true);
    busy_ = false;
    if (auto s = session_.lock()) s->mediaChanged();
    co_return std::nullopt;
  }
  auto recorder = stack_->createRecorder(video);
  if (!recorder) co_return std::string("unsupported_platform");
  // The host's person sees the recording mark before the first frame is
  // written, not after.
  session->sendRecord(true);
  try {
    recorder->start(path);
  } catch (const webrtc::RecordingError& e) {
    log(LogLevel::kWarning, std::string("recording failed to start: ") + e.code() + " (" + e.what() + ")");
    session->sendRecord(false);
    co_return e.code();
  }
  recorder_ = recorder;
  lastFailure_.reset();
  std::weak_ptr<SessionRecording> weak = weak_from_this();
  failures_ = recorder_->failures().listen([weak](const std::string& code) {
    if (auto me = weak.lock()) me->onFailure(code);
  });
  session->storeState([](SessionState& state) { state.recording = true; });
  session->mediaChanged();
  co_return std::nullopt;
}

std::vector<std::string> SessionRecording::files() const {
  std::vector<std::string> out = files_;
  if (recorder_)
    for (const auto& f : recorder_->files())
      if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  return out;
}

void SessionRecording::keepFiles(const webrtc::MediaRecorder& recorder) {
  for (const auto& f : recorder.files())
    if (std::find(files_.begin(), files_.end(), f) == files_.end()) files_.push_back(f);
}

Task<void> SessionRecording::finish(bool tellHost) {
  auto self = shared_from_this();
  auto recorder = std::exchange(recorder_, nullptr);
  failures_.cancel();
  if (auto session = session_.lock()) {
    session->storeState([](SessionState& state) { state.recording = false; });
    if (tellHost) session->sendRecord(false);
  }
  if (!recorder) co_return;
  try {
    co_await recorder->stop();
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("recording: stopping failed: ") + e.what());
  }
  keepFiles(*recorder);
}

void SessionRecording::onFailure(const std::string& code) {
  auto recorder = std::exchange(recorder_, nullptr);
  if (recorder) keepFiles(*recorder);
  lastFailure_ = code;
  failures_.cancel();
  auto session = session_.lock();
  if (!session) return;
  session->storeState([](SessionState& state) { state.recording = false; });
  session->sendRecord(false);
  session->publishEvent(SessionEvent::recordingFailed);
  session->mediaChanged();
}

Task<void> SessionRecording::stop() {
  auto self = shared_from_this();
  if (recorder_) co_await finish(true);
}

}  // namespace vx
