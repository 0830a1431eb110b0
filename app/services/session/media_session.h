// SPDX-License-Identifier: GPL-3.0-or-later
// MediaSession: what the host's and the client's media parts (HostMedia,
// ClientMedia) need of their session. The engine implements it; the parts
// hold it weakly. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "app/services/session/session_state.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/task.h"

namespace vx {

class MediaSession {
 public:
  virtual ~MediaSession() = default;
  virtual const SessionState& state() const = 0;
  // Ended, failed or disposed.
  virtual bool stopped() const = 0;
  // None before the peer connection exists and after clean-up.
  virtual std::shared_ptr<webrtc::PeerConnection> peerConnection() const = 0;
  // Stores a change of the state without telling the observers.
  virtual void storeState(const std::function<void(SessionState&)>& change) = 0;
  // Tells the observers that the media side changed.
  virtual void mediaChanged() = 0;
  // Client: a fresh offer after the tracks changed.
  virtual Task<void> renegotiate() = 0;
};

}  // namespace vx
