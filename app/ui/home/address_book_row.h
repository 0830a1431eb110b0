// SPDX-License-Identifier: GPL-3.0-or-later
// AddressBookRow: one saved device in the home screen's address-book card: a
// hoverable row under a thin line with the contact's initials, its presence
// dot, its name (with "Session in progress" while an outgoing session to it
// is open) over its grouped ID, platform and last connection (or "offline"),
// and a text button at the right: "Resume" with an open session, otherwise
// "Connect" while the contact is online and "Offline" when not, disabled
// without a connect action. update() changes the row in place, so the dot
// keeps its pulse. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "app/ui/common/vx_avatar.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_hoverable.h"
#include "app/ui/common/vx_online_dot.h"
#include "protocol/account/contact.h"

namespace vx {

class L10n;
class SessionEngine;

// The row's content box, built before the hoverable that holds it.
struct AddressBookRowContent {
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
};

class AddressBookRow : private AddressBookRowContent, public VxHoverable {
 public:
  struct Model {
    Contact contact;
    // The open outgoing session to the contact, if any.
    std::shared_ptr<SessionEngine> session;
    // Runs the row's connect action; empty disables the button.
    std::function<void()> connect;
    std::function<void(std::shared_ptr<SessionEngine>)> resume;
  };

  AddressBookRow(Model model, const L10n& l10n);

  void update(Model model, const L10n& l10n);
  // The second line for a contact (grouped ID, platform, last connection or
  // "offline").
  static std::string detailLine(const Contact& contact, const L10n& l10n);

  const Contact& contact() const { return model_.contact; }
  Gtk::Label& nameLabel() { return name_; }
  Gtk::Label& detailLabel() { return detail_; }
  Gtk::Button& actionButton() { return action_; }
  VxOnlineDot& dot() { return dot_; }
  bool showsSessionBadge() const { return badge_.get_visible(); }

 private:
  void onAction();

  Model model_;
  VxAvatar avatar_;
  VxOnlineDot dot_;
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box nameLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label name_;
  VxBadge badge_;
  Gtk::Label detail_;
  Gtk::Button action_;
};

}  // namespace vx
