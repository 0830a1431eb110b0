// SPDX-License-Identifier: GPL-3.0-or-later
// SessionTexts: the words of the session screen, in the current language,
// computed from plain facts so that every rule is tested alone: the
// session's title, the reason an ended or failed session shows, the status
// chip, the "Session with" line, the quality, screen and action labels.
// Pure; main thread (the L10n instances are immutable).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/control/screen_info.h"
#include "protocol/enums.h"

namespace vx {

class L10n;
struct RemotePeer;

namespace session_texts {

// name + " (" + grouped ID + ")" when the peer has a name, else the grouped ID.
std::string title(const std::optional<RemotePeer>& peer);
// The reason in words: `reason` when set, else `errorCode`; unknown or none
// gives the generic text. `retryAfter` fills the rate-limit and lock-out
// texts.
std::string errorText(const L10n& l10n, const std::optional<std::string>& reason,
                      const std::optional<std::string>& errorCode, std::int64_t retryAfter);
// The host's lock-out after wrong passwords and the time to wait: seconds
// under a minute, else whole minutes rounded up.
std::string lockedOut(const L10n& l10n, std::int64_t retryAfter);
// Why the camera or the microphone did not start, from the engine's code
// ("no_camera", "no_microphone", "not_connected", "media_failed").
std::string mediaError(const L10n& l10n, bool camera, const std::string& code);
std::string statusChip(const L10n& l10n, bool connected, Transport transport, int rttMs);
// "Session with <grouped ID>, <m> min", m the whole seconds rounded up to minutes.
std::string sessionWith(const L10n& l10n, const std::string& vxId, std::chrono::microseconds elapsed);
std::string quality(const L10n& l10n, QualityMode mode);
std::string screenTool(const L10n& l10n, std::int64_t index, std::size_t count);
// "<position + 1>. <name>", then " (<w> x <h>)" when the width is known.
std::string screenEntry(std::size_t position, const ScreenInfo& screen);
// The same with a host's generic name ("Ecran 2", "Screen 2": a number and
// no monitor name) said in this side's language ("Écran 2").
std::string screenEntry(const L10n& l10n, std::size_t position, const ScreenInfo& screen);
std::string viewControlTool(const L10n& l10n, bool viewOnly);
std::string recordTool(const L10n& l10n, bool recording);

struct ActionEntry {
  std::string key;  // the key combination's name on the wire
  std::string label;
  // Asked about first, with this title (restart, shut down): it cannot be
  // undone from here.
  std::string confirmTitle;
};
// The actions menu in its order, only those the host's platform carries
// out (a Linux host has no restart in safe mode).
std::vector<ActionEntry> actions(const L10n& l10n, const std::string& hostPlatform);

}  // namespace session_texts
}  // namespace vx
