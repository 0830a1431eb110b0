// SPDX-License-Identifier: GPL-3.0-or-later
// ConnectionLogCard: "Connection log": the 50 newest entries of the stored
// connection log, newest first, in a list at most 220 units high that
// scrolls; each row the short date and time, the event as stored in a
// badge (amber for "refused" and "failed") and the grouped device ID with
// the detail, cut with an ellipsis. An empty log shows "No entry.". The log
// is read again whenever the card is shown and whenever an entry is added.
// Main thread only.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>

#include <memory>
#include <vector>

#include "app/models/connection_log_entry.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/settings/settings_card.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx {

class ConnectionLogCard : public SettingsCard {
 public:
  static constexpr std::size_t kShown = 50;
  static constexpr int kMaxHeight = 220;

  // zoneId: the time zone of the times shown (empty: local time).
  ConnectionLogCard(const SettingsContext& context, std::string zoneId = {});

  void refresh() override;
  // Reads the log again and redraws it.
  void reload();

  // One shown row: its three views.
  struct Row {
    std::unique_ptr<Gtk::Box> box;
    std::unique_ptr<Gtk::Label> time;
    std::unique_ptr<VxBadge> event;
    std::unique_ptr<Gtk::Label> text;
  };
  const std::vector<Row>& rows() const { return rows_; }
  Gtk::Label& emptyLabel() { return empty_; }
  bool loading() const { return loading_; }
  // The entries as last read, newest first (at most kShown).
  const std::vector<ConnectionLogEntry>& entries() const { return entries_; }
  VxCard& card() { return card_; }

 private:
  Task<void> load();
  void render();

  std::string zoneId_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
  VxCard card_;
  // The time column has one width for all rows.
  Glib::RefPtr<Gtk::SizeGroup> timeColumn_ = Gtk::SizeGroup::create(Gtk::SIZE_GROUP_HORIZONTAL);
  std::vector<ConnectionLogEntry> entries_;
  std::vector<Row> rows_;
  std::string renderedFor_;
  bool loading_ = false;
  bool again_ = false;
  Subscription appended_;
};

}  // namespace vx
