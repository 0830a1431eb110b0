// SPDX-License-Identifier: GPL-3.0-or-later
// SessionState: everything a screen can observe of one session, as one
// value. SessionEngine owns it and publishes it (state()); observers are
// notified after each change. The engine's parts change it only through the
// engine; the control protocol through SessionControlContext::updateState,
// which applies a change and notifies once. Plain value; main thread only
// (like the engine that holds it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "protocol/control/screen_info.h"
#include "protocol/enums.h"
#include "protocol/signaling/signaling_values.h"

namespace vx {

struct SessionState {
  SessionRole role = SessionRole::client;
  SessionPhase phase = SessionPhase::idle;
  std::string requestId;
  std::optional<RemotePeer> remotePeer;
  std::vector<SessionRight> rights;
  // Client: the rights "connect" asked for; what the host grants, then or
  // later, only narrows them. None on the host.
  std::optional<std::vector<SessionRight>> requestedRights;
  // Client: this device's clipboard text may go to the host.
  bool clipboardSharing = false;
  bool viewOnly = false;
  // Client: control was asked for and not granted.
  bool controlDenied = false;
  std::optional<std::string> errorCode;
  std::int64_t retryAfter = 0;
  std::optional<std::string> reason;
  // The code both sides show to compare keys.
  std::string fingerprint;
  std::optional<DateTime> startedAt;
  std::optional<DateTime> endedAt;
  bool controlOpen = false;
  // The control channel had its time to open after the connection.
  bool controlWatchExpired = false;
  std::vector<ScreenInfo> screens;
  std::int64_t screenIndex = 0;
  QualityMode quality = QualityMode::balanced;
  bool recording = false;
  bool cameraOn = false;
  bool micOn = false;

  bool hasRight(SessionRight right) const;
};

// The rights of `granted` that were also `requested`, in the order of
// `granted`, each once: a host may narrow a request, never widen it.
std::vector<SessionRight> withinRequest(const std::vector<SessionRight>& requested,
                                        const std::vector<SessionRight>& granted);

}  // namespace vx
