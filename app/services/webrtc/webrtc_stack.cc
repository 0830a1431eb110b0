// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/webrtc_stack.h"

namespace vx::webrtc {

// Gives each connection state its lower-case name.
const char* peerConnectionStateName(PeerConnectionState s) {
  switch (s) {
    case PeerConnectionState::newState:
      return "new";
    case PeerConnectionState::connecting:
      return "connecting";
    case PeerConnectionState::connected:
      return "connected";
    case PeerConnectionState::disconnected:
      return "disconnected";
    case PeerConnectionState::failed:
      return "failed";
    case PeerConnectionState::closed:
      return "closed";
  }
  // Reached just for a value outside the enumeration, since each named state returns inside the
  // switch; such a value reads as "closed".
  return "closed";
}

}  // namespace vx::webrtc
