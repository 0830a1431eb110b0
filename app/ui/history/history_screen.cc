// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/history/history_screen.h"

#include <glibmm/main.h>

#include "app/l10n/l10n_keys.h"

namespace vx {

HistoryScreen::HistoryScreen(HistorySource& source, LocaleState& locale, std::string zoneId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14), source_(source), locale_(locale), zoneId_(std::move(zoneId)) {
  get_style_context()->add_class("vx-page");
  get_style_context()->add_class("vx-history");
  property_margin() = 24;
  title_.get_style_context()->add_class("vx-headline-small");
  title_.set_xalign(0);
  header_.pack_start(title_, true, true);
  pack_start(header_, false, false);
  sourceSub_ = source_.observeHistory([this] { rebuild(); });
  localeSub_ = locale_.observe([this] { rebuild(); });
  rebuild();
  show_all();
}

void HistoryScreen::clearNow() { source_.clearHistory(); }

void HistoryScreen::rebuild() {
  const L10n& l10n = locale_.l10n();
  // A copy of the list, so the loop below does not depend on the source's own storage.
  const auto records = source_.history();
  title_.set_text(l10n.text(L10nKey::historyTitle));

  // The old views go first; the new ones are built from scratch, which is
  // cheap at history sizes and keeps every text in the current language.
  if (clear_) header_.remove(*clear_);
  // These widgets are owned by the unique_ptr members, not by GTK. Each view leaves its parent
  // before it is freed, then the rows and dividers go before the list that holds them, and the
  // list before its scroller.
  clear_.reset();
  if (empty_) remove(*empty_);
  if (card_) remove(*card_);
  empty_.reset();
  card_.reset();
  rows_.clear();
  dividers_.clear();
  list_.reset();
  scroller_.reset();

  // Returning here leaves the button, card, list and scroller null, which is what their accessors
  // then report.
  if (records.empty()) {
    empty_ = std::make_unique<VxEmpty>(l10n.text(L10nKey::historyEmpty), VxIconKind::clock);
    empty_->set_vexpand(true);
    pack_start(*empty_, true, true);
    empty_->show_all();
    return;
  }

  // Deferred to the next loop turn: clearing rebuilds this page, which must
  // not destroy the button from inside its own click.
  clear_ = std::make_unique<VxGhostButton>(l10n.text(L10nKey::historyClear), [this] {
    // mem_fun tracks the screen through sigc::trackable, so a pending idle call does nothing if
    // the page is destroyed first. A lambda capturing this would not have that protection.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &HistoryScreen::clearNow));
  });
  header_.pack_end(*clear_, false, false);
  clear_->show_all();

  list_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  for (const auto& record : records) {
    // A divider precedes each row but the first: three records give two dividers.
    if (!rows_.empty()) {
      dividers_.push_back(std::make_unique<Gtk::Box>());
      dividers_.back()->get_style_context()->add_class("vx-divider");
      dividers_.back()->set_size_request(-1, 1);
      list_->pack_start(*dividers_.back(), false, false);
    }
    rows_.push_back(std::make_unique<HistoryRow>(record, l10n, zoneId_));
    list_->pack_start(*rows_.back(), false, false);
  }
  scroller_ = std::make_unique<Gtk::ScrolledWindow>();
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_->add(*list_);
  VxCard::Options options;
  options.insetX = 16;
  options.insetY = 4;
  options.expand = true;
  card_ = std::make_unique<VxCard>(*scroller_, options);
  pack_start(*card_, true, true);
  card_->show_all();
}

}  // namespace vx
