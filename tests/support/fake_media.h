// SPDX-License-Identifier: GPL-3.0-or-later
// Fakes of the WebRTC stack's media objects: tracks, streams, senders with
// encoding parameters, and video renderers. Each records what the session
// did to it, into a call log shared with the fake stack so that tests can
// check the order of a clean-up. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/webrtc/webrtc_stack.h"

namespace vx::test {

// Lines like "track.stop video-1", in call order.
using CallLog = std::vector<std::string>;

class FakeMediaTrack : public webrtc::MediaTrack {
 public:
  FakeMediaTrack(std::string id, webrtc::TrackKind kind, std::shared_ptr<CallLog> log)
      : id_(std::move(id)), kind_(kind), log_(std::move(log)) {}
  std::string id() const override { return id_; }
  webrtc::TrackKind kind() const override { return kind_; }
  void stop() override;
  bool stopped() const { return stopped_; }

 private:
  std::string id_;
  webrtc::TrackKind kind_;
  std::shared_ptr<CallLog> log_;
  bool stopped_ = false;
};

class FakeMediaStream : public webrtc::MediaStream {
 public:
  FakeMediaStream(std::string id, std::vector<std::shared_ptr<webrtc::MediaTrack>> tracks, std::shared_ptr<CallLog> log)
      : id_(std::move(id)), tracks_(std::move(tracks)), log_(std::move(log)) {}
  std::string id() const override { return id_; }
  std::vector<std::shared_ptr<webrtc::MediaTrack>> tracks() const override { return tracks_; }
  void dispose() override;
  bool disposed() const { return disposed_; }

 private:
  std::string id_;
  std::vector<std::shared_ptr<webrtc::MediaTrack>> tracks_;
  std::shared_ptr<CallLog> log_;
  bool disposed_ = false;
};

class FakeRtpSender : public webrtc::RtpSender {
 public:
  FakeRtpSender(std::shared_ptr<webrtc::MediaTrack> track, int encodings, std::shared_ptr<CallLog> log);
  std::shared_ptr<webrtc::MediaTrack> track() const override { return track_; }
  webrtc::RtpParameters parameters() const override { return parameters_; }
  Task<void> setParameters(webrtc::RtpParameters p) override;
  Task<void> replaceTrack(std::shared_ptr<webrtc::MediaTrack> track) override;

  // What the test controls.
  std::optional<std::string> setParametersError;
  std::optional<std::string> replaceTrackError;
  // What the test sees.
  int setParametersCount = 0;
  std::vector<std::shared_ptr<webrtc::MediaTrack>> replacedWith;

 private:
  std::shared_ptr<webrtc::MediaTrack> track_;
  webrtc::RtpParameters parameters_;
  std::shared_ptr<CallLog> log_;
};

class FakeVideoRenderer : public webrtc::VideoRenderer {
 public:
  void setStream(std::shared_ptr<webrtc::MediaStream> stream) override;
  int videoWidth() const override { return 0; }
  int videoHeight() const override { return 0; }
  std::optional<webrtc::VideoFrame> currentFrame() const override { return std::nullopt; }
  std::uint64_t framesRendered() const override { return 0; }
  void dispose() override { disposed = true; }

  std::shared_ptr<webrtc::MediaStream> stream;
  bool disposed = false;
};

}  // namespace vx::test
