// SPDX-License-Identifier: GPL-3.0-or-later
// SessionRecording: the client's recording of the host's screen. It asks the
// WebRTC stack for a recorder of the received video, tells the host before
// the first frame is written ("record" on) and when the recording ends by
// any means ("record" off), keeps `recording` in the session's state, and
// keeps the list of every file written during the session for the history.
// A failure of the disk or of the muxer ends the recording by itself: the
// code stays in lastFailure() and the event "recording_failed" tells the
// screen. Held by the engine; holds its session weakly. Owned through
// shared_ptr (create()). Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/session/media_session.h"
#include "app/services/session/session_event.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx {

// What the recording needs of its session beyond the media's needs.
class RecordingSession : public MediaSession {
 public:
  // Sends the control message "record" with this value.
  virtual void sendRecord(bool on) = 0;
  virtual void publishEvent(SessionEvent event) = 0;
};

class SessionRecording : public std::enable_shared_from_this<SessionRecording> {
 public:
  static std::shared_ptr<SessionRecording> create(std::shared_ptr<webrtc::WebRtcStack> stack,
                                                  std::weak_ptr<RecordingSession> session);
  SessionRecording(const SessionRecording&) = delete;
  SessionRecording& operator=(const SessionRecording&) = delete;

  // Starts recording `video` into path, or stops the running recording.
  // None on success, else "unsupported_platform" (the stack cannot record
  // this video) or a recorder's code ("folder_missing", "not_writable",
  // "disk_full", ...).
  Task<std::optional<std::string>> toggle(std::shared_ptr<webrtc::MediaStream> video, std::string path);
  // Clean-up: finishes a running recording (the observers are not told).
  Task<void> stop();

  // Every file written during the session, in order, the running
  // recording's included.
  std::vector<std::string> files() const;
  // Why the last recording stopped by itself, if it did.
  const std::optional<std::string>& lastFailure() const { return lastFailure_; }

 private:
  SessionRecording(std::shared_ptr<webrtc::WebRtcStack> stack, std::weak_ptr<RecordingSession> session)
      : stack_(std::move(stack)), session_(std::move(session)) {}
  Task<void> finish(bool tellHost);
  void onFailure(const std::string& code);
  void keepFiles(const webrtc::MediaRecorder& recorder);

  std::shared_ptr<webrtc::WebRtcStack> stack_;
  std::weak_ptr<RecordingSession> session_;
  std::shared_ptr<webrtc::MediaRecorder> recorder_;
  Subscription failures_;
  std::vector<std::string> files_;
  std::optional<std::string> lastFailure_;
  bool busy_ = false;
};

}  // namespace vx
