// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/connection_log_card.h"

#include <algorithm>

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/settings/connection_log_texts.h"
#include "app/ui/util/formatters.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

// Reads the stored connection log and shows its newest entries as rows. Mapping the card, an added
// entry or a caller leads to reload, which starts load unless a read is already running; load
// fills entries_ and hands over to render. render rebuilds the rows only when renderedFor_ differs
// from the current locale, so load empties that field when the entries change. refresh renews the
// words without reading the log.
ConnectionLogCard::ConnectionLogCard(const SettingsContext& context, std::string zoneId)
    : SettingsCard(context),
      zoneId_(std::move(zoneId)),
      card_(body_, VxCard::Options{.title = context.l10n()[k::connectionLog]}) {
  set_name("vx-connection-log-card");
  empty_.get_style_context()->add_class("vx-body-small");
  empty_.set_xalign(0);
  // render picks either this label or the scroller, and a show_all must not bring both up.
  empty_.set_no_show_all(true);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(kMaxHeight);
  scroller_.add(list_);
  scroller_.set_no_show_all(true);
  // show_all passes over the scroller and so never reaches the list inside it.
  list_.show();
  body_.pack_start(empty_, false, false);
  body_.pack_start(scroller_, false, false);
  pack_start(card_, false, false);
  show_all();
  signal_map().connect([this] { reload(); });
  appended_ =
      ctx_.controller().store()->connectionLogAppended().listen([this](const ConnectionLogEntry&) { reload(); });
  reload();
}

void ConnectionLogCard::reload() {
  if (loading_) {
    // Requests during a read merge: three entries added meanwhile cost one more pass, not three.
    again_ = true;
    return;
  }
  spawn(load(), "connection log read failed: ");
}

Task<void> ConnectionLogCard::load() {
  const WeakToken alive = lifetime_.token();
  auto store = ctx_.controller().store();
  loading_ = true;
  do {
    // Reset before the read, so an entry added while it runs sets it again and causes another
    // pass.
    again_ = false;
    auto all = co_await store->loadConnectionLog();
    if (!alive.alive()) co_return;
    // Stored oldest first: the newest kShown, newest first.
    const auto shown = static_cast<std::ptrdiff_t>(std::min(all.size(), kShown));
    // With 60 stored entries this takes the 60th down to the 11th; with 3 it takes all 3, as the
    // minimum keeps the range inside the log.
    std::vector<ConnectionLogEntry> newest(all.rbegin(), all.rbegin() + shown);
    // The same entries keep their rows, so a reload without news does not rebuild the list.
    if (newest != entries_ || rows_.empty()) {
      entries_ = std::move(newest);
      renderedFor_.clear();
    }
  } while (again_);
  // No await lies between the last check of again_ and this line, so no request on the main thread
  // is lost.
  loading_ = false;
  render();
}

void ConnectionLogCard::refresh() {
  card_.setTitle(ctx_.l10n()[k::connectionLog]);
  render();
}

void ConnectionLogCard::render() {
  const L10n& l10n = ctx_.l10n();
  empty_.set_text(l10n[k::noEntry]);
  empty_.set_visible(entries_.empty());
  scroller_.set_visible(!entries_.empty());
  if (renderedFor_ == l10n.localeName()) return;
  renderedFor_ = std::string(l10n.localeName());
  // Each box leaves the list before clear destroys it.
  for (auto& row : rows_) list_.remove(*row.box);
  rows_.clear();
  for (const auto& e : entries_) {
    Row row;
    row.box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row.box->get_style_context()->add_class("vx-log-row");
    row.time = std::make_unique<Gtk::Label>(shortDateTime(l10n, e.at, zoneId_));
    row.time->get_style_context()->add_class("vx-log-time");
    row.time->set_xalign(0);
    timeColumn_->add_widget(*row.time);
    const bool bad = e.event == log_event::refused || e.event == log_event::failed;
    row.event = std::make_unique<VxBadge>(logEventText(l10n, e.event), bad ? VxBadgeTone::warn : VxBadgeTone::grey);
    const std::string detail = logDetailText(l10n, e);
    // Without a detail the ID stands alone, with no trailing space.
    row.text = std::make_unique<Gtk::Label>(VxIds::format(e.remote) + (detail.empty() ? "" : " " + detail));
    row.text->get_style_context()->add_class("vx-log-text");
    row.text->set_xalign(0);
    row.text->set_ellipsize(Pango::ELLIPSIZE_END);
    row.box->pack_start(*row.time, false, false);
    row.box->pack_start(*row.event, false, false);
    row.box->pack_start(*row.text, true, true);
    list_.pack_start(*row.box, false, false);
    row.box->show_all();
    // Moving a Row moves only its pointers; the widgets stay where the list knows them.
    rows_.push_back(std::move(row));
  }
  // The settings page scrolls as a whole and lays its cards out at their
  // minimum height, which for a scrolled list is a row and a half: ask for
  // the rows themselves, up to kMaxHeight, and scroll only beyond that.
  int minimum = 0;
  int natural = 0;
  list_.get_preferred_height(minimum, natural);
  // Rows of 150 in all give 150, rows of 300 give kMaxHeight.
  scroller_.set_min_content_height(std::min(natural, kMaxHeight));
}

}  // namespace vx
