// SPDX-License-Identifier: GPL-3.0-or-later
// AccountCard: "Account". Signed out, the sign-in form; signed in, the
// account's e-mail under the title, "Sign out" at the right and the
// account view. The form (and what was typed in it) is dropped once signed
// in and made anew after signing out. Main thread only.
#pragma once

#include <memory>

#include "app/ui/common/vx_card.h"
#include "app/ui/settings/account_view.h"
#include "app/ui/settings/settings_card.h"
#include "app/ui/settings/sign_in_form.h"

namespace vx {

class AccountCard : public SettingsCard {
 public:
  explicit AccountCard(const SettingsContext& context);

  void refresh() override;

  bool signedIn() const { return view_ != nullptr; }
  SignInForm* form() { return form_.get(); }
  AccountView* view() { return view_.get(); }
  VxCard& card() { return *card_; }

 private:
  void signOut();

  std::unique_ptr<SignInForm> form_;
  std::unique_ptr<AccountView> view_;
  std::unique_ptr<VxCard> card_;
};

}  // namespace vx
