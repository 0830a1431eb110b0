// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/account_card.h"

#include <glibmm/main.h>

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

namespace vx {

namespace k = L10nKey;

// Shows either the sign-in form or the account view, and swaps them when the login state changes.
// refresh compares the controller's state with signedIn(), which tells only whether view_ exists,
// and rebuilds on a difference; otherwise it just renews the words, so a half-filled form
// survives.
AccountCard::AccountCard(const SettingsContext& context) : SettingsCard(context) {
  set_name("vx-account-card");
  refresh();
}

void AccountCard::signOut() {
  // Signing out redraws this card: never from inside the button's own click.
  auto controller = ctx_.controllerPtr();
  // The lambda holds the shared controller and not the card, so it can run after the card is gone.
  Glib::signal_idle().connect_once([controller] { spawn(controller->account().logout(), "sign-out failed: "); });
}

void AccountCard::refresh() {
  const L10n& l10n = ctx_.l10n();
  const bool signedInNow = ctx_.controller().account().isLoggedIn();
  // Without a card yet, the first call builds one even when both states say signed out.
  if (!card_ || signedInNow != signedIn()) {
    // The card was built around the form or the view, so it goes before them.
    if (card_) remove(*card_);
    card_.reset();
    form_.reset();
    view_.reset();
    VxCard::Options options;
    options.title = l10n[k::account];
    if (signedInNow) {
      view_ = std::make_unique<AccountView>(ctx_);
      options.subtitle = "";
      options.action = std::make_pair(l10n[k::signOut], [this] { signOut(); });
      card_ = std::make_unique<VxCard>(*view_, options);
    } else {
      form_ = std::make_unique<SignInForm>(ctx_);
      card_ = std::make_unique<VxCard>(*form_, options);
    }
    pack_start(*card_, false, false);
    card_->show();
  }
  card_->setTitle(l10n[k::account]);
  if (view_) {
    const auto& account = ctx_.controller().account().account();
    card_->setSubtitle(account ? account->email : "");
    if (card_->actionButton()) card_->actionButton()->setLabel(l10n[k::signOut]);
    view_->refresh();
  } else {
    form_->refresh();
  }
}

}  // namespace vx
