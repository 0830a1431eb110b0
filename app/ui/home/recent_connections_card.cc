// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/recent_connections_card.h"

#include <set>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/util/formatters.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

RecentConnectionsCard::RecentConnectionsCard(const L10n& l10n, Connect connect)
    : VxCardContent(0),
      VxCard(content_, VxCard::Options{.title = l10n[k::homeRecentTitle], .subtitle = l10n[k::homeRecentSubtitle]}),
      connect_(std::move(connect)) {
  set_name("vx-recent-card");
  set_no_show_all(true);
}

void RecentConnectionsCard::update(const AppController& controller, const L10n& l10n) {
  setTitle(l10n[k::homeRecentTitle]);
  setSubtitle(l10n[k::homeRecentSubtitle]);
  // The history is newest first; the first record of a device is its last
  // connection.
  std::vector<const SessionRecord*> recent;
  std::set<std::string> seen;
  for (const auto& record : controller.sessions().history()) {
    if (record.direction != SessionDirection::outgoing || !VxIds::isValid(record.remoteVxId)) continue;
    if (!seen.insert(record.remoteVxId).second) continue;
    recent.push_back(&record);
    if (recent.size() == kMaxRows) break;
  }
  const bool hosting = !controller.sessions().liveHostSessions().empty();
  // Rebuilt only when what it shows changed: a row may be the button whose
  // click led here.
  std::string key = std::string(l10n.localeName()) + (hosting ? "h" : "-");
  for (const SessionRecord* r : recent) key += "|" + r->id + r->remoteName + relativeDate(l10n, r->startedAt);
  if (key == shownKey_) return;
  shownKey_ = key;
  for (auto& row : rows_) content_.remove(*row.button);
  rows_.clear();
  for (const SessionRecord* record : recent) {
    Row row;
    row.vxId = record->remoteVxId;
    const std::string grouped = VxIds::format(record->remoteVxId);
    row.name = std::make_unique<Gtk::Label>(record->remoteName.empty() ? grouped : record->remoteName);
    row.name->get_style_context()->add_class("vx-contact-name");
    row.name->set_xalign(0);
    row.name->set_ellipsize(Pango::ELLIPSIZE_END);
    row.meta = std::make_unique<Gtk::Label>(grouped + ", " + relativeDate(l10n, record->startedAt));
    row.meta->get_style_context()->add_class("vx-contact-meta");
    row.meta->set_xalign(0);
    row.texts = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    row.texts->pack_start(*row.name, Gtk::PACK_SHRINK);
    row.texts->pack_start(*row.meta, Gtk::PACK_SHRINK);
    row.button = std::make_unique<Gtk::Button>();
    row.button->set_relief(Gtk::RELIEF_NONE);
    row.button->get_style_context()->add_class("vx-contact-row");
    row.button->add(*row.texts);
    row.button->set_tooltip_text(l10n[k::connect] + " " + grouped);
    row.button->set_sensitive(!hosting);
    row.button->signal_clicked().connect([connect = connect_, id = row.vxId] {
      if (connect) connect(id);
    });
    row.button->show_all();
    content_.pack_start(*row.button, Gtk::PACK_SHRINK);
    rows_.push_back(std::move(row));
  }
  set_visible(!rows_.empty());
  if (!rows_.empty()) {
    // The card's own parts (title, subtitle, content) once it is shown.
    set_no_show_all(false);
    show_all();
    set_no_show_all(true);
  }
}

}  // namespace vx
