// SPDX-License-Identifier: GPL-3.0-or-later
// SecurityCard: "Security": the switches for incoming connections, locking
// after a session, accepting with the session password alone and "My
// devices without a password" (usable only when signed in or linked, with
// the line that says why trust may be refused), the permanent password, the
// failed-attempt count, the allow and block lists and the permissions.
// Main thread only.
#pragma once

#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_switch_row.h"
#include "app/ui/settings/id_list_field.h"
#include "app/ui/settings/permanent_password_row.h"
#include "app/ui/settings/permissions_row.h"
#include "app/ui/settings/settings_card.h"

namespace vx {

class AppController;

class SecurityCard : public SettingsCard {
 public:
  explicit SecurityCard(const SettingsContext& context);

  void refresh() override;

  // The line under "My devices without a password" for this state.
  static std::string trustLine(const AppController& controller, const L10n& l10n);
  // Who failed, how often and until when requests are refused, while a
  // lock-out runs; empty otherwise.
  static std::string lockLine(const AppController& controller, const L10n& l10n);

  VxSwitchRow& incomingSwitch() { return incoming_; }
  VxSwitchRow& autoLockSwitch() { return autoLock_; }
  VxSwitchRow& autoAcceptSwitch() { return autoAccept_; }
  VxSwitchRow& trustSwitch() { return trust_; }
  PermanentPasswordRow& permanentPassword() { return permanent_; }
  Gtk::Label& failedAttemptsLabel() { return failed_; }
  Gtk::Label& lockNoticeLabel() { return lock_; }
  IdListField& allowList() { return allow_; }
  IdListField& blockList() { return block_; }
  PermissionsRow& permissionsRow() { return permissions_; }
  VxCard& card() { return card_; }

 private:
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
  VxSwitchRow incoming_;
  VxSwitchRow autoLock_;
  VxSwitchRow autoAccept_;
  VxSwitchRow trust_;
  Gtk::Box divider1_;
  PermanentPasswordRow permanent_;
  Gtk::Label failed_;
  Gtk::Label lock_;
  IdListField allow_;
  IdListField block_;
  Gtk::Box divider2_;
  PermissionsRow permissions_;
  VxCard card_;
};

}  // namespace vx
