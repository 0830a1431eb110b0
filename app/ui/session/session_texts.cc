// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/session_texts.h"

#include <algorithm>
#include <map>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "protocol/signaling/signaling_values.h"
#include "protocol/vx_ids.h"

namespace vx::session_texts {

namespace k = L10nKey;

// Turns codes, numbers and peer facts into display text by joining localized fragments around the
// values. Callers pass in everything that varies, and no result is kept between calls. Unknown
// error codes end in a general text instead of being shown raw. Two functions build on others:
// errorText() leaves the lock-out wording to lockedOut(), and the localized screenEntry() adjusts
// a copy of the screen before the plain one formats it.
std::string title(const std::optional<RemotePeer>& peer) {
  const std::string id = VxIds::format(peer ? peer->vxId : "");
  if (peer && !peer->name.empty()) return peer->name + " (" + id + ")";
  return id;
}

std::string errorText(const L10n& l10n, const std::optional<std::string>& reason,
                      const std::optional<std::string>& errorCode, std::int64_t retryAfter) {
  // Holds text keys, not translated words, so one table built on the first call serves every
  // language.
  static const std::map<std::string, std::string_view, std::less<>> kKeys = {
      {"host_offline", k::sessionErrHostOffline},
      {"signaling_offline", k::sessionErrSignalingOffline},
      {"unknown_host", k::idDoesNotExist},
      {"bad_password", k::sessionErrBadPassword},
      {"declined", k::sessionErrDeclined},
      {"timeout", k::sessionErrTimeout},
      {"busy", k::sessionErrBusy},
      {"blocked", k::sessionErrBlocked},
      {"incoming_disabled", k::sessionErrIncomingDisabled},
      {"ended_by_host", k::sessionErrEndedByHost},
      {"ended_by_client", k::sessionErrEndedByClient},
      {"network", k::sessionErrNetwork},
  };
  // A reason that is set wins even if it is unknown: the generic text follows and errorCode is not
  // consulted.
  const std::optional<std::string>& code = reason ? reason : errorCode;
  if (!code) return l10n[k::somethingWentWrong];
  // These two codes need the waiting time in their text, so they are handled before the table,
  // which can only give fixed texts.
  if (*code == "locked_out") return lockedOut(l10n, retryAfter);
  if (*code == "rate_limited")
    return l10n[k::sessionErrRateLimitedPrefix] + std::to_string(retryAfter) + l10n[k::sessionErrRateLimitedSuffix];
  auto it = kKeys.find(*code);
  return it == kKeys.end() ? l10n[k::somethingWentWrong] : l10n[it->second];
}

std::string lockedOut(const L10n& l10n, std::int64_t retryAfter) {
  // Zero or a negative wait is shown as 1 second, and 59 as 59 seconds.
  if (retryAfter < 60)
    return l10n[k::lockedOutPrefix] + std::to_string(std::max<std::int64_t>(retryAfter, 1)) +
           l10n[k::lockedOutSecondsSuffix];
  // Adding 59 rounds up: 60 gives 119 / 60 = 1 minute, 61 gives 120 / 60 = 2.
  return l10n[k::lockedOutPrefix] + std::to_string((retryAfter + 59) / 60) + l10n[k::lockedOutMinutesSuffix];
}

std::string mediaError(const L10n& l10n, bool camera, const std::string& code) {
  if (code == "no_camera") return l10n[k::sessionNoCamera];
  if (code == "no_microphone") return l10n[k::sessionNoMicrophone];
  if (code == "not_connected") return l10n[k::sessionMediaNotConnected];
  // Any other code, "media_failed" included, falls back to a text chosen by device; the codes
  // above ignore the camera flag.
  return l10n[camera ? k::sessionCameraFailed : k::sessionMicrophoneFailed];
}

std::string statusChip(const L10n& l10n, bool connected, Transport transport, int rttMs) {
  if (!connected) return l10n[k::sessionConnecting];
  // Every transport other than relay is worded as direct.
  const auto prefix = transport == Transport::relay ? k::sessionViaRelayPrefix : k::sessionDirectPrefix;
  return l10n[prefix] + std::to_string(rttMs) + l10n[k::sessionMsSuffix];
}

std::string sessionWith(const L10n& l10n, const std::string& vxId, std::chrono::microseconds elapsed) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  // Fractions of a second were already cut off, so 60.9 s counts as 60 and gives 1 minute, while
  // 61 s gives 2. A negative time is raised to 0 and gives 0 minutes.
  const auto minutes = (std::max<std::int64_t>(seconds, 0) + 59) / 60;
  return l10n[k::sessionWithPrefix] + VxIds::format(vxId) + ", " + std::to_string(minutes) + l10n[k::minutesSuffix];
}

std::string quality(const L10n& l10n, QualityMode mode) {
  switch (mode) {
    case QualityMode::fluid:
      return l10n[k::sessionQualityFluid];
    case QualityMode::balanced:
      return l10n[k::sessionQualityBalanced];
    case QualityMode::quality:
      return l10n[k::sessionQualityQuality];
  }
  // Reached only by a value outside the enumerators.
  return l10n[k::sessionQualityBalanced];
}

// The index counts from 0 and the label from 1: index 0 of 2 screens reads as 1 of 2.
std::string screenTool(const L10n& l10n, std::int64_t index, std::size_t count) {
  return l10n[k::sessionScreenPrefix] + std::to_string(index + 1) + l10n[k::sessionScreenOf] + std::to_string(count);
}

std::string screenEntry(std::size_t position, const ScreenInfo& screen) {
  std::string out = std::to_string(position + 1) + ". " + screen.name;
  // Only the width decides whether the size is shown: "2. DP-1 (1920 x 1080)", or just "2. DP-1"
  // when it is below 1.
  if (screen.width >= 1) out += " (" + std::to_string(screen.width) + " x " + std::to_string(screen.height) + ")";
  return out;
}

std::string screenEntry(const L10n& l10n, std::size_t position, const ScreenInfo& screen) {
  ScreenInfo shown = screen;
  // The accented prefix is split into two literals because a hex escape takes in every hex digit
  // after it, and the "c" of "cran" is one.
  for (std::string_view generic : {"Ecran ",
                                   "\xC3\x89"
                                   "cran ",
                                   "Screen "}) {
    // Views the original, not the copy, so assigning shown.name cannot invalidate it.
    const std::string_view name = screen.name;
    // A bare prefix is skipped here because all_of is true for an empty range and would accept it
    // as a number.
    if (!name.starts_with(generic) || name.size() == generic.size()) continue;
    const std::string_view number = name.substr(generic.size());
    // "Screen 2" is translated and keeps its own number, whatever its position in the list;
    // "Screen 2b" stays as the host sent it.
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      shown.name = l10n[k::sessionScreenPrefix] + std::string(number);
  }
  return screenEntry(position, shown);
}

std::string viewControlTool(const L10n& l10n, bool viewOnly) {
  return l10n[viewOnly ? k::sessionToolView : k::sessionToolControl];
}

std::string recordTool(const L10n& l10n, bool recording) {
  return l10n[recording ? k::sessionToolRecording : k::sessionToolRecord];
}

std::vector<ActionEntry> actions(const L10n& l10n, const std::string& hostPlatform) {
  // An empty third field makes the screen send the key without asking. "windows" gives five
  // entries, with the safe-mode restart between restart and shut down; "linux" gives four.
  std::vector<ActionEntry> out{{"lock", l10n[k::sessionActionLock], ""},
                               {"task_manager", l10n[k::sessionActionTaskManager], ""},
                               {"reboot", l10n[k::sessionActionReboot], l10n[k::sessionConfirmRebootTitle]}};
  // A host that says nothing of its platform is this program, on Linux.
  if (!hostPlatform.empty() && hostPlatform != "linux")
    out.push_back({"reboot_safe", l10n[k::sessionActionRebootSafe], l10n[k::sessionConfirmRebootTitle]});
  out.push_back({"shutdown", l10n[k::sessionActionShutdown], l10n[k::sessionConfirmShutdownTitle]});
  return out;
}

}  // namespace vx::session_texts
