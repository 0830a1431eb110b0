// SPDX-License-Identifier: GPL-3.0-or-later
// SessionEvent: the one-off happenings a session reports to its screen beside
// its state (a notice to show, not a state to draw), with the name each has in
// logs and tests. Plain values; any thread.
#pragma once

#include <string_view>

namespace vx {

enum class SessionEvent {
  clipboard,        // the peer's clipboard text was written here
  linkTokenSent,    // host: gave its link code to a client with control
  linkedByPeer,     // host: the client linked this device to its account
  recordingOn,      // host: the client started recording the session
  recordingOff,     // host: ... and stopped
  transferDone,     // a received file is in place
  linkedHost,       // client: the host is now linked to this account
  linkRefused,      // client: linking the host was refused
  recordingFailed,  // client: the disk or the muxer ended the recording
};

constexpr std::string_view sessionEventName(SessionEvent e) {
  switch (e) {
    case SessionEvent::clipboard:
      return "clipboard";
    case SessionEvent::linkTokenSent:
      return "link_token_sent";
    case SessionEvent::linkedByPeer:
      return "linked_by_peer";
    case SessionEvent::recordingOn:
      return "recording_on";
    case SessionEvent::recordingOff:
      return "recording_off";
    case SessionEvent::transferDone:
      return "transfer_done";
    case SessionEvent::linkedHost:
      return "linked_host";
    case SessionEvent::linkRefused:
      return "link_refused";
    case SessionEvent::recordingFailed:
      return "recording_failed";
  }
  return "";
}

}  // namespace vx
