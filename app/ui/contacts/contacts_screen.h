// SPDX-License-Identifier: GPL-3.0-or-later
// ContactsScreen: the address book page. A header with the title and
// "<n> devices, <m> online" (all contacts but this device, whatever the
// search) and the "Add a device" button; 14 units below, the search field;
// 14 units below, filling the page, a card with one ContactRow per contact
// the search finds (online first, then by name), 1-unit lines between them,
// or the empty state. 24 units of margin. Rows follow the controller
// (presence, sessions, contacts) and the language; the search text lives as
// long as the page. Editing goes through the edit dialog, connecting
// through the connect sheet and resuming through openSession, which the
// shell provides. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/l10n/locale_state.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_empty.h"
#include "app/ui/common/vx_icon.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/contacts/contact_row.h"
#include "base/lifetime.h"
#include "base/stream.h"

namespace vx {

class AppController;

class ContactsScreen : public Gtk::Box {
 public:
  struct Navigation {
    // The connect sheet for a contact's ID.
    std::function<void(const Contact&)> connect;
    // Brings an open session's page to the front.
    std::function<void(const std::shared_ptr<SessionEngine>&)> openSession;
  };

  ContactsScreen(std::shared_ptr<AppController> controller, LocaleState& locale, Navigation navigation);

  // Opens the edit dialog: for a new contact (none) or an existing one.
  void edit(std::optional<Contact> contact);

  Gtk::Label& title() { return title_; }
  Gtk::Label& summary() { return summary_; }
  VxPrimaryButton& addButton() { return add_; }
  Gtk::Entry& searchEntry() { return search_; }
  VxEmpty* emptyState() { return empty_.get(); }
  // The rows shown, in order.
  std::vector<ContactRow*> rows() const;

 private:
  void refresh();
  void showList(bool any);
  Gtk::Window* window();

  Lifetime lifetime_;
  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  Navigation navigation_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box titles_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label summary_;
  VxPrimaryButton add_;
  Gtk::Box searchBox_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxIcon searchIcon_{VxIconKind::search, 18};
  Gtk::Entry search_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<VxEmpty> empty_;
  std::unique_ptr<VxCard> card_;
  std::unique_ptr<Gtk::ScrolledWindow> scroller_;
  std::unique_ptr<Gtk::Box> list_;
  // Rows by contact id, kept across refreshes; the dividers are remade.
  std::map<std::string, std::unique_ptr<ContactRow>> rows_;
  std::vector<std::string> order_;
  std::vector<std::unique_ptr<Gtk::Box>> dividers_;
  Subscription controllerSub_;
  Subscription localeSub_;
};

}  // namespace vx
