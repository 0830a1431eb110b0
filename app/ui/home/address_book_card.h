// SPDX-License-Identifier: GPL-3.0-or-later
// AddressBookCard: the home screen's third card, "Address book" with the
// summary "<n> devices, <m> online" of the saved devices other than this
// one. It lists the first six of them as ContactRows (their connect action
// opens the connect sheet for the contact; none while the contact is
// offline or this device hosts a live session; "Resume" brings an open
// session to the front), or a hint when there is none. Rows are updated in
// place while the six devices stay the same. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_card_content.h"
#include "app/ui/home/address_book_row.h"

namespace vx {

class AppController;
class L10n;

class AddressBookCard : private VxCardContent, public VxCard {
 public:
  static constexpr std::size_t kMaxRows = 6;
  using Connect = std::function<void(const Contact&)>;
  using Resume = std::function<void(std::shared_ptr<SessionEngine>)>;

  AddressBookCard(const L10n& l10n, Connect connect, Resume resume);

  void update(const AppController& controller, const L10n& l10n);

  const std::vector<std::unique_ptr<AddressBookRow>>& rows() const { return rows_; }
  Gtk::Label& emptyLabel() { return empty_; }

 private:
  Connect connect_;
  Resume resume_;
  Gtk::Label empty_;
  std::vector<std::unique_ptr<AddressBookRow>> rows_;
};

}  // namespace vx
