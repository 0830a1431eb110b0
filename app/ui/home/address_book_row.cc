// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/address_book_row.h"

#include <glib.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/ui/home/home_style.h"
#include "app/ui/util/formatters.h"
#include "base/scheduler.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

namespace {

// Renders one contact as a row and turns its button into either resuming a session or connecting.
// The constructor builds the widgets once and ends in update(), so first display and later
// refreshes share one path. update() stores the model, and onAction() reads that stored model at
// click time, so the button acts on the latest state.
std::string lowerCase(const std::string& text) {
  gchar* lower = g_utf8_strdown(text.c_str(), -1);
  std::string out(lower);
  g_free(lower);
  return out;
}

}  // namespace

AddressBookRow::AddressBookRow(Model model, const L10n& l10n)
    : VxHoverable(row_),
      avatar_(model.contact.initials(), 28),
      dot_(model.contact.online, 8),
      badge_(l10n[k::sessionInProgress], VxBadgeTone::ok) {
  HomeStyle::install();
  get_style_context()->add_class("vx-contact-row");
  row_.set_margin_top(8);
  row_.set_margin_bottom(8);
  // The dot's widget leaves room for its halo on every side: 10 units of
  // gap on each side of the dot itself.
  dot_.set_margin_start(10 - static_cast<int>(VxOnlineDot::kHaloSpread));
  dot_.set_margin_end(10 - static_cast<int>(VxOnlineDot::kHaloSpread));
  name_.get_style_context()->add_class("vx-contact-name");
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_xalign(0);
  // Keeps show_all() from revealing the badge; update() alone decides whether it is visible.
  badge_.set_no_show_all(true);
  nameLine_.pack_start(name_, Gtk::PACK_SHRINK);
  nameLine_.pack_start(badge_, Gtk::PACK_SHRINK);
  detail_.get_style_context()->add_class("vx-contact-meta");
  detail_.set_ellipsize(Pango::ELLIPSIZE_END);
  detail_.set_xalign(0);
  lines_.set_valign(Gtk::ALIGN_CENTER);
  lines_.pack_start(nameLine_, Gtk::PACK_SHRINK);
  lines_.pack_start(detail_, Gtk::PACK_SHRINK);
  action_.get_style_context()->add_class("vx-text-button");
  action_.set_valign(Gtk::ALIGN_CENTER);
  action_.signal_clicked().connect([this] { onAction(); });
  row_.pack_start(avatar_, Gtk::PACK_SHRINK);
  row_.pack_start(dot_, Gtk::PACK_SHRINK);
  row_.pack_start(lines_, Gtk::PACK_EXPAND_WIDGET);
  row_.pack_end(action_, Gtk::PACK_SHRINK);
  row_.show_all();
  update(std::move(model), l10n);
}

// Joins the parts with commas and leaves the platform out when it is unset or empty, so no double
// comma appears. An offline contact on "Linux" gives its grouped ID, then ", Linux, offline" in
// English.
std::string AddressBookRow::detailLine(const Contact& contact, const L10n& l10n) {
  std::string line = VxIds::format(contact.vxId);
  if (contact.platform && !contact.platform->empty()) line += ", " + *contact.platform;
  line += ", ";
  line += contact.online ? relativeDate(l10n, contact.lastConnected) : lowerCase(l10n[k::offline]);
  return line;
}

void AddressBookRow::update(Model model, const L10n& l10n) {
  // Stored before anything is read: the parameter is moved from, so the rest works on the member.
  model_ = std::move(model);
  const Contact& c = model_.contact;
  avatar_.setInitials(c.initials());
  dot_.setOnline(c.online);
  name_.set_text(c.name);
  badge_.set_text(l10n[k::sessionInProgress]);
  badge_.set_visible(model_.session != nullptr);
  detail_.set_text(detailLine(c, l10n));
  // An open session wins over presence: the button stays usable for resuming even when the contact
  // is offline.
  if (model_.session) {
    action_.set_label(l10n[k::resume]);
    action_.set_sensitive(true);
  } else {
    action_.set_label(c.online ? l10n[k::connect] : l10n[k::offline]);
    action_.set_sensitive(static_cast<bool>(model_.connect));
  }
}

void AddressBookRow::onAction() {
  // Runs on the next turn: what it starts may rebuild the card and remove
  // this row inside its own click.
  std::function<void()> action;
  // Both branches copy what they need out of the model, so the posted action does not touch this
  // row. The copied session pointer also keeps the engine alive until the action has run.
  if (model_.session) {
    if (model_.resume) action = [resume = model_.resume, session = model_.session] { resume(session); };
  } else {
    action = model_.connect;
  }
  if (action) currentScheduler()->post(std::move(action));
}

}  // namespace vx
