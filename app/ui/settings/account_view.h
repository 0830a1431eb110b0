// SPDX-License-Identifier: GPL-3.0-or-later
// AccountView: the account card's content while signed in: the two-factor
// line with its Enabled or Disabled badge and, while disabled, "Set up";
// then "Change password" and "Delete my account" (in the danger colour).
// Each opens its dialog. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_text_button.h"
#include "app/ui/settings/settings_context.h"
#include "base/lifetime.h"

namespace vx {

class AccountView : public Gtk::Box {
 public:
  explicit AccountView(const SettingsContext& context);

  void refresh();

  VxBadge& twoFactorBadge() { return badge_; }
  VxTextButton& setUpButton() { return setUp_; }
  VxTextButton& changePasswordButton() { return changePassword_; }
  VxTextButton& deleteButton() { return delete_; }

 private:
  void setUpTwoFactor();
  void changePassword();
  void deleteAccount();

  const SettingsContext& ctx_;
  Gtk::Box twoFactorRow_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Label twoFactor_;
  VxBadge badge_;
  VxTextButton setUp_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 4};
  VxTextButton changePassword_;
  VxTextButton delete_;
};

}  // namespace vx
