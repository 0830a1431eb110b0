// SPDX-License-Identifier: GPL-3.0-or-later
// HostedSessionBlock: one session this device hosts, inside the
// hosted-session card: the visitor's initials, display name and platform,
// "ID <grouped ID>, <elapsed time>" (or "Connecting" before the session is
// connected), the security fingerprint to compare with the supporter's, a
// wrapping row of badges ("Viewing" without the control
// right, then one per granted right in the session's order) and an "End
// session" button. It redraws on its own session's changes. Main thread
// only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/common/vx_avatar.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_platform_icon.h"
#include "app/ui/common/vx_wrap_row.h"
#include "base/stream.h"

namespace vx {

class L10n;
class SessionEngine;

class HostedSessionBlock : public Gtk::Box {
 public:
  using End = std::function<void(std::shared_ptr<SessionEngine>)>;

  HostedSessionBlock(std::shared_ptr<SessionEngine> engine, const L10n& l10n, End end);

  // The visitor's name, or its grouped ID when the name is empty (empty
  // without a peer record).
  static std::string displayName(const SessionEngine& engine);
  // The badge texts in order, for the granted rights.
  static std::vector<std::string> badgeTexts(const SessionEngine& engine, const L10n& l10n);

  const std::shared_ptr<SessionEngine>& engine() const { return engine_; }
  Gtk::Label& nameLabel() { return name_; }
  Gtk::Label& detailLabel() { return detail_; }
  Gtk::Label& fingerprintLabel() { return fingerprint_; }
  const std::vector<std::unique_ptr<VxBadge>>& badges() const { return badges_; }
  VxDangerButton& endButton() { return end_; }

 private:
  void refresh();

  std::shared_ptr<SessionEngine> engine_;
  const L10n& l10n_;
  Gtk::Box head_{Gtk::ORIENTATION_HORIZONTAL, 10};
  VxAvatar avatar_;
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box nameLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label name_;
  std::unique_ptr<VxPlatformIcon> platform_;
  std::string platformName_;
  Gtk::Label detail_;
  Gtk::Box fingerprintLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label fingerprintCaption_;
  Gtk::Label fingerprint_;
  VxWrapRow badgeRow_{6, 6};
  std::vector<std::unique_ptr<VxBadge>> badges_;
  std::vector<std::string> badgeTexts_;
  VxDangerButton end_;
  Subscription changes_;
};

}  // namespace vx
