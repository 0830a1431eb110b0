// SPDX-License-Identifier: GPL-3.0-or-later
// HostTexts: the words of the views that tell the person in front of this
// device who is connected: the peer's display name, the banner's message,
// the mini view's two lines, the card's line under the name and the rights
// badges. Computed from plain facts so each rule is tested alone. Pure;
// main thread (the L10n instances are immutable).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/common/vx_badge.h"
#include "protocol/enums.h"
#include "protocol/signaling/signaling_values.h"

namespace vx {

class L10n;

struct HostedFacts {
  std::optional<RemotePeer> peer;
  SessionPhase phase = SessionPhase::connecting;
  std::vector<SessionRight> rights;
  std::chrono::microseconds elapsed{0};
  // The file the peer is taking from this device, and the one it is sending
  // to it, while such a transfer runs ("" otherwise).
  std::string peerDownloading;
  std::string peerSending;

  bool has(SessionRight r) const;
  bool connected() const { return phase == SessionPhase::connected; }
};

namespace host_texts {

struct Badge {
  std::string text;
  VxBadgeTone tone;
  bool operator==(const Badge&) const = default;
};

// The peer's name, else its grouped ID ("" without a peer).
std::string displayName(const std::optional<RemotePeer>& peer);
std::string groupedId(const std::optional<RemotePeer>& peer);
// "Your screen is controlled by …" / "… being watched by …" / "Connecting …".
std::string banner(const L10n& l10n, const HostedFacts& f);
std::string miniTitle(const L10n& l10n, const HostedFacts& f);
// "<name> is downloading <file>" / "<name> is sending you <file>" while the
// peer moves a file, else "".
std::string filesLine(const L10n& l10n, const HostedFacts& f);
// "ID <grouped>, <elapsed>[, <n> more]", or the files line while one runs.
std::string miniDetails(const L10n& l10n, const HostedFacts& f, std::size_t others);
// "ID <grouped>, <elapsed>" when connected, else "ID <grouped>, Connecting".
std::string cardDetails(const L10n& l10n, const HostedFacts& f);
// "Viewing" without control, then one badge per granted right in its order.
std::vector<Badge> rightBadges(const L10n& l10n, const std::vector<SessionRight>& rights);
std::string cameraCaption(const L10n& l10n, const std::optional<RemotePeer>& peer);

}  // namespace host_texts
}  // namespace vx
