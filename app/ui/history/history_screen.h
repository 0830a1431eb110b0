// SPDX-License-Identifier: GPL-3.0-or-later
// HistoryScreen: the history page. A header row with the title and, only
// when there is at least one record, a "Clear history" ghost button that
// clears at once; 14 units below, filling the page, either the empty state
// (clock icon, "No session yet.") or a card (inset 16 by 4, expanded) with a
// scrolling list of one HistoryRow per record in the source's order,
// separated by 1-unit outline lines at 60 %. 24 units of margin. It rebuilds
// whenever the source or the language changes. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "app/l10n/locale_state.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_empty.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/history/history_row.h"
#include "app/ui/history/history_source.h"
#include "base/stream.h"

namespace vx {

class HistoryScreen : public Gtk::Box {
 public:
  // zoneId: the time zone of the start times (empty: local time).
  HistoryScreen(HistorySource& source, LocaleState& locale, std::string zoneId = {});

  // For tests and the shell: the current view.
  Gtk::Label& title() { return title_; }
  VxGhostButton* clearButton() { return clear_.get(); }
  VxEmpty* emptyState() { return empty_.get(); }
  const std::vector<std::unique_ptr<HistoryRow>>& rows() const { return rows_; }
  Gtk::ScrolledWindow* scroller() { return scroller_.get(); }

 private:
  void rebuild();
  void clearNow();

  HistorySource& source_;
  LocaleState& locale_;
  std::string zoneId_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label title_;
  std::unique_ptr<VxGhostButton> clear_;
  std::unique_ptr<VxEmpty> empty_;
  std::unique_ptr<VxCard> card_;
  std::unique_ptr<Gtk::ScrolledWindow> scroller_;
  std::unique_ptr<Gtk::Box> list_;
  std::vector<std::unique_ptr<HistoryRow>> rows_;
  std::vector<std::unique_ptr<Gtk::Box>> dividers_;
  Subscription sourceSub_;
  Subscription localeSub_;
};

}  // namespace vx
