// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/history/history_row.h"

#include "app/l10n/l10n_keys.h"
#include "app/ui/util/formatters.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace {
bool incoming(const SessionRecord& r) { return r.direction == SessionDirection::incoming; }
bool relayed(const SessionRecord& r) { return r.transport == Transport::relay; }
}  // namespace

std::string HistoryRow::minutesText(const L10n& l10n, long long seconds) {
  // A session of a few seconds is not "1 min": it reads as under a minute.
  if (seconds < 60) return l10n.text(L10nKey::historyUnderAMinute);
  const long long minutes = seconds / 60 + (seconds % 60 > 0 ? 1 : 0);
  return std::to_string(minutes) + l10n.text(L10nKey::minutesSuffix);
}

std::string HistoryRow::peerLine(const SessionRecord& record) {
  const std::string id = VxIds::format(record.remoteVxId);
  return record.remoteName.empty() ? id : record.remoteName + ", " + id;
}

HistoryRow::HistoryRow(const SessionRecord& record, const L10n& l10n, const std::string& zoneId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      record_(record),
      arrow_(incoming(record) ? VxIconKind::arrowDownLeft : VxIconKind::arrowUpRight, 16),
      direction_(l10n.text(incoming(record) ? L10nKey::historyIncoming : L10nKey::historyOutgoing), VxBadgeTone::blue),
      transport_(l10n.text(relayed(record) ? L10nKey::historyViaRelay : L10nKey::historyDirect),
                 relayed(record) ? VxBadgeTone::warn : VxBadgeTone::ok) {
  get_style_context()->add_class("vx-history-row");
  set_margin_top(10);
  set_margin_bottom(10);

  square_.get_style_context()->add_class("vx-history-arrow");
  square_.set_size_request(32, 32);
  square_.set_valign(Gtk::ALIGN_CENTER);
  arrow_.get_style_context()->add_class("vx-history-arrow-icon");
  square_.set_center_widget(arrow_);
  pack_start(square_, false, false);
  square_.set_margin_end(12);

  peer_.set_text(peerLine(record));
  peer_.get_style_context()->add_class("vx-history-name");
  peer_.set_xalign(0);
  peer_.set_ellipsize(Pango::ELLIPSIZE_END);
  time_.set_text(shortDateTime(l10n, record.startedAt, zoneId));
  time_.get_style_context()->add_class("vx-history-time");
  time_.set_xalign(0);
  texts_.pack_start(peer_, false, false);
  texts_.pack_start(time_, false, false);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(texts_, true, true);

  direction_.set_margin_end(6);
  transport_.set_margin_end(12);
  pack_start(direction_, false, false);
  pack_start(transport_, false, false);

  duration_.set_text(minutesText(l10n, record.durationS));
  duration_.get_style_context()->add_class("vx-history-duration");
  duration_.set_size_request(56, -1);
  duration_.set_xalign(1);
  pack_start(duration_, false, false);
  show_all();
}

}  // namespace vx
