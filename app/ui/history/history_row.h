// SPDX-License-Identifier: GPL-3.0-or-later
// HistoryRow: one finished session of the history page, in one line: a
// 32x32 surfaceRaised square with a brand-blue arrow (down-left incoming,
// up-right outgoing), 12 units; the remote name, ", " and the grouped
// identifier (only the identifier when the name is empty) over the start
// time (shortDateTime); the direction badge (blue), 6 units, the transport
// badge ("Via relay" warn for a relayed session, "Direct" ok otherwise), 12
// units; the duration ("< 1 min" under a minute, else whole minutes rounded
// up with " min"), right-aligned in 56 units. 10 units above and below. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "app/l10n/app_localizations.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_icon.h"
#include "protocol/account/session_record.h"

namespace vx {

class HistoryRow : public Gtk::Box {
 public:
  HistoryRow(const SessionRecord& record, const L10n& l10n, const std::string& zoneId = {});

  // "< 1 min" under a minute, else the whole minutes rounded towards
  // positive infinity and " min".
  static std::string minutesText(const L10n& l10n, long long seconds);
  // "name, 123 456 789" or "123 456 789".
  static std::string peerLine(const SessionRecord& record);

  const SessionRecord& record() const { return record_; }
  std::string peerText() const { return peer_.get_text(); }
  std::string timeText() const { return time_.get_text(); }
  std::string durationText() const { return duration_.get_text(); }
  const VxBadge& directionBadge() const { return direction_; }
  const VxBadge& transportBadge() const { return transport_; }
  VxIconKind arrow() const { return arrow_.kind(); }

 private:
  SessionRecord record_;
  Gtk::Box square_;
  VxIcon arrow_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label peer_;
  Gtk::Label time_;
  VxBadge direction_;
  VxBadge transport_;
  Gtk::Label duration_;
};

}  // namespace vx
