// SPDX-License-Identifier: GPL-3.0-or-later
// HostMedia: the host's media. It lists the monitors, captures the selected
// one (its rectangle, the cursor left out when the client draws it itself,
// sound only with the audio right) and puts the tracks on the peer
// connection; applies a quality mode's encoder parameters to the video
// senders; switches the captured monitor by replacing the video track on
// every video sender (no renegotiation), keeping the injector on the same
// monitor; and shows the client's camera.
//
// It owns the capture stream, the streams a switch retired (their audio may
// still be on a sender), the separate-cursor choice, the client's camera
// stream and its renderer. It touches the session's screens and screen index
// through MediaSession (stored, then told with mediaChanged() where
// the screens show the result), the shared injector and the WebRTC stack.
// The session is held weakly; an operation in flight keeps it alive, as the
// engine's own coroutines do. Owned through shared_ptr (create()). Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/desktop/input_injector.h"
#include "app/services/session/link_estimator.h"
#include "app/services/session/media_session.h"
#include "app/services/session/quality_profile.h"
#include "app/services/session/session_state.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/task.h"
#include "protocol/enums.h"

namespace vx {

class HostMedia : public std::enable_shared_from_this<HostMedia> {
 public:
  using Session = MediaSession;

  // `injector` may be null (no monitor list, no input alignment, no cursor
  // image); `audioEnabled`: the capture may include sound.
  static std::shared_ptr<HostMedia> create(std::shared_ptr<webrtc::WebRtcStack> stack,
                                           std::shared_ptr<InputInjector> injector, bool audioEnabled,
                                           std::weak_ptr<Session> session);
  HostMedia(const HostMedia&) = delete;
  HostMedia& operator=(const HostMedia&) = delete;

  // Lists the monitors, aligns the injector with the selected one, captures
  // it and puts its tracks on the peer connection with the quality's
  // parameters. False when the session stopped meanwhile (the capture is
  // released); raises when the capture fails.
  Task<bool> capture();
  // The capture leaves the cursor out: the client draws it from images.
  bool separateCursor() const { return separateCursor_; }
  // Ignores an index outside the list or equal to the current one; a failed
  // capture keeps the old monitor for video and input.
  Task<void> switchScreen(std::int64_t index);
  // The mode's encoder parameters; the link estimate starts again from them.
  Task<void> applyQuality(QualityMode mode);
  // One report of the client's feedback (once a second): the link estimate
  // moves and, when its target changed, the video senders follow it.
  Task<void> adaptToLink(LinkEstimator::Feedback feedback);

  // The client's camera arrived or went.
  void showRemoteCamera(std::shared_ptr<webrtc::MediaStream> stream);
  void hideRemoteCamera();
  // Initialised on first use.
  const std::shared_ptr<webrtc::VideoRenderer>& cameraRenderer() const { return cameraRenderer_; }

  // Clean-up: lets the client's camera go and stops every capture.
  void release();
  // Disposes the renderer.
  void dispose();

 private:
  HostMedia(std::shared_ptr<webrtc::WebRtcStack> stack, std::shared_ptr<InputInjector> injector, bool audioEnabled,
            std::weak_ptr<Session> session);
  Task<void> applyToSenders(QualityProfile profile);

  std::shared_ptr<webrtc::WebRtcStack> stack_;
  std::shared_ptr<InputInjector> injector_;
  bool audioEnabled_;
  std::weak_ptr<Session> session_;
  std::shared_ptr<webrtc::MediaStream> captureStream_;
  // Streams replaced by a screen switch whose audio may still be on a sender.
  std::vector<std::shared_ptr<webrtc::MediaStream>> retiredCaptureStreams_;
  bool separateCursor_ = false;
  QualityProfile profile_ = qualityProfile(QualityMode::balanced);
  std::optional<LinkEstimator> link_;
  std::shared_ptr<webrtc::MediaStream> remoteCameraStream_;
  std::shared_ptr<webrtc::VideoRenderer> cameraRenderer_;
};

}  // namespace vx
