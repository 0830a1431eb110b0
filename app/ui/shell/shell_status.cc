// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_status.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"

namespace vx {

// Turns the incoming-access setting and the signaling state into one text and one flag, keeping
// nothing between calls.
ShellStatus ShellStatus::of(const AppSettings& settings, SignalingStatus signaling, const L10n& l10n) {
  namespace k = L10nKey;
  ShellStatus s;
  if (!settings.acceptsIncoming) {
    s.label = l10n[k::statusIncomingDisabled];
  } else if (signaling == SignalingStatus::connected) {
    s.label = l10n[k::statusReady];
  } else if (signaling == SignalingStatus::connecting) {
    s.label = l10n[k::statusConnecting];
  } else {
    s.label = l10n[k::statusOffline];
  }
  // Matches the branch that picks the ready text, so the dot is on exactly when that text is
  // shown.
  s.online = settings.acceptsIncoming && signaling == SignalingStatus::connected;
  return s;
}

}  // namespace vx
