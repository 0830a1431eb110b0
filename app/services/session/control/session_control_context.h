// SPDX-License-Identifier: GPL-3.0-or-later
// SessionControlContext: what the control-channel protocol (SessionControl)
// needs from the session engine that owns it. The engine implements it; the
// protocol keeps its own state (chat, cursor, privacy, link request, ...) and
// reaches the engine's state, media side, services and transport only
// through this seam, so that it can be tested alone with a fake.
//
// The protocol reads the session's published state (state()) and changes it
// through updateState(), which applies the change and notifies the engine's
// observers once; notifyObservers() tells them of a change to the protocol's
// own state. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/crypto/crypto_primitives.h"
#include "app/services/crypto/session_cipher.h"
#include "app/services/desktop/clipboard.h"
#include "app/services/desktop/input_injector.h"
#include "app/services/session/session_event.h"
#include "app/services/session/session_state.h"
#include "base/task.h"
#include "protocol/control/screen_info.h"
#include "protocol/enums.h"

namespace vx {

class SessionControlContext {
 public:
  // Host side: what a client that links this device to its account gets (a
  // one-time link code for this session), or nothing to refuse.
  using DeviceTokenForLink = std::function<Task<std::optional<std::string>>()>;
  // Host side: the client reports that it linked this device.
  using OnLinkedByPeer = std::function<void()>;

  virtual ~SessionControlContext() = default;

  // --- Who talks -----------------------------------------------------------
  virtual SessionRole role() const = 0;
  // The other side's device identifier ("" while unknown).
  virtual std::string remotePeerId() const = 0;

  // --- Engine state read and written by the protocol ------------------------
  virtual const SessionState& state() const = 0;
  // Applies `change` to the session state, then notifies the observers once.
  virtual void updateState(const std::function<void(SessionState&)>& change) = 0;

  // --- Engine actions -------------------------------------------------------
  // Host: switches the captured screen; ignores an index outside the screen
  // list or equal to the current one (media side).
  virtual Task<void> switchScreen(std::int64_t index) = 0;
  // Host: applies the mode's encoder parameters to the video senders.
  virtual Task<void> applyQuality(QualityMode mode) = 0;
  // Ends the session (nothing when it already ended or failed).
  virtual Task<void> end(std::string reason, bool notifyRemote) = 0;
  // Publishes an event on the engine's `events` stream.
  virtual void publishEvent(SessionEvent event) = 0;
  // Publishes PNG bytes on the engine's `screenshots` stream.
  virtual void emitScreenshot(const Bytes& png) = 0;
  virtual void notifyObservers() = 0;
  // Host: the client's pointer or keyboard input is about to be carried out
  // (the engine paces file data for a while).
  virtual void inputArriving() {}
  // Host: the screen's next video frame is a key frame (a recording the
  // peer starts begins at one; a still screen sends one only now and then).
  virtual void requestKeyFrame() {}

  // --- Services ------------------------------------------------------------
  virtual InputInjector& injector() = 0;
  virtual Clipboard& clipboard() = 0;
  // Empty functions when the engine was built without them.
  virtual DeviceTokenForLink deviceTokenForLink() const = 0;
  virtual OnLinkedByPeer onLinkedByPeer() const = 0;

  // --- Transport -----------------------------------------------------------
  // The session cipher, or nullptr before it is derived and after clean-up.
  virtual SessionCipher* sessionCipher() = 0;
  // The control data channel exists and is open (the state's controlOpen
  // says only that it opened).
  virtual bool controlChannelOpen() const = 0;
  // Sends one binary message on the control channel; completes once the
  // channel took it, raises when it refused it.
  virtual Task<void> sendControlFrame(Bytes frame) = 0;
};

}  // namespace vx
