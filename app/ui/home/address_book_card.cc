// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/address_book_card.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

namespace vx {

namespace k = L10nKey;

// Builds the list of saved devices from a fresh snapshot of the controller. The constructor sets
// up a card with a zero summary and no rows; update() reads peers and sessions, rewrites the
// texts, then refreshes or rebuilds the rows. The callbacks kept here are copied into every row
// model, so update() has to run again when presence, sessions or language change.
AddressBookCard::AddressBookCard(const L10n& l10n, Connect connect, Resume resume)
    : VxCardContent(0),
      VxCard(content_, VxCard::Options{.title = l10n[k::homeAddressBook], .subtitle = l10n.devicesSummary(0, 0)}),
      connect_(std::move(connect)),
      resume_(std::move(resume)) {
  set_name("vx-address-book-card");
  empty_.get_style_context()->add_class("vx-home-empty");
  empty_.set_xalign(0);
  empty_.set_line_wrap(true);
  empty_.set_no_show_all(true);
  content_.pack_start(empty_, Gtk::PACK_SHRINK);
}

void AddressBookCard::update(const AppController& controller, const L10n& l10n) {
  const auto peers = controller.account().peerContacts();
  long long online = 0;
  for (const auto& c : peers) online += c.online ? 1 : 0;
  setTitle(l10n[k::homeAddressBook]);
  setSubtitle(l10n.devicesSummary(static_cast<long long>(peers.size()), online));
  empty_.set_text(l10n[k::noDeviceSaved]);
  empty_.set_visible(peers.empty());

  const bool hosting = !controller.sessions().liveHostSessions().empty();
  const std::size_t count = std::min(peers.size(), kMaxRows);
  bool sameDevices = rows_.size() == count;
  // Compares IDs position by position, so a changed order rebuilds the rows just like a changed
  // device. With 8 peers, count is 6 and a change in the last two leaves the rows alone.
  for (std::size_t i = 0; sameDevices && i < count; ++i) sameDevices = rows_[i]->contact().vxId == peers[i].vxId;
  if (!sameDevices) rows_.clear();

  for (std::size_t i = 0; i < count; ++i) {
    const Contact& contact = peers[i];
    AddressBookRow::Model model;
    model.contact = contact;
    model.session = controller.sessions().sessionTo(contact.vxId);
    // An empty connect action is what disables the row's button.
    if (contact.online && !hosting && connect_) {
      model.connect = [connect = connect_, contact] { connect(contact); };
    }
    model.resume = resume_;
    if (sameDevices) {
      rows_[i]->update(std::move(model), l10n);
    } else {
      rows_.push_back(std::make_unique<AddressBookRow>(std::move(model), l10n));
      content_.pack_start(*rows_.back(), Gtk::PACK_SHRINK);
      rows_.back()->show();
    }
  }
}

}  // namespace vx
