// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/data_channel.h"

namespace vx::webrtc {

const char* dataChannelStateName(DataChannelState s) {
  switch (s) {
    case DataChannelState::connecting:
      return "connecting";
    case DataChannelState::open:
      return "open";
    case DataChannelState::closing:
      return "closing";
    case DataChannelState::closed:
      return "closed";
  }
  return "closed";
}

}  // namespace vx::webrtc
