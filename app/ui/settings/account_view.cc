// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/account_view.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/settings/account_deletion_dialog.h"
#include "app/ui/settings/password_change_dialog.h"
#include "app/ui/settings/totp_setup_dialog.h"

namespace vx {

namespace k = L10nKey;

// Shows the two-factor state and starts the three account dialogs. Buttons and badge are made
// without words, and the constructor ends with refresh, which fills them from the language and the
// account, so the view is complete once built. The dialogs report nothing back to this view: a
// changed state appears at the next refresh.
AccountView::AccountView(const SettingsContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      ctx_(context),
      badge_("", VxBadgeTone::grey),
      setUp_("", [this] { setUpTwoFactor(); }),
      changePassword_("", [this] { changePassword(); }),
      delete_("", [this] { deleteAccount(); }, VxTextButton::Tone::danger) {
  set_name("vx-account-view");
  twoFactor_.set_xalign(0);
  twoFactor_.get_style_context()->add_class("vx-switch-title");
  // Keeps a show_all, here or on a parent, from revealing the button; refresh alone decides
  // whether it shows.
  setUp_.set_no_show_all(true);
  twoFactorRow_.pack_start(twoFactor_, false, false);
  twoFactorRow_.pack_start(badge_, false, false);
  twoFactorRow_.pack_end(setUp_, false, false);
  actions_.pack_start(changePassword_, false, false);
  actions_.pack_start(delete_, false, false);
  pack_start(twoFactorRow_, false, false);
  pack_start(actions_, false, false);
  show_all();
  refresh();
}

void AccountView::refresh() {
  const L10n& l10n = ctx_.l10n();
  const auto& account = ctx_.controller().account().account();
  // A missing account counts as disabled: grey badge, set-up offered.
  const bool enabled = account && account->totpEnabled;
  twoFactor_.set_text(l10n[k::twoFactor]);
  badge_.set_text(l10n[enabled ? k::enabledState : k::disabledState]);
  badge_.setTone(enabled ? VxBadgeTone::ok : VxBadgeTone::grey);
  setUp_.set_label(l10n[k::setUp]);
  setUp_.set_visible(!enabled);
  changePassword_.set_label(l10n[k::changePassword]);
  delete_.set_label(l10n[k::deleteMyAccount]);
}

void AccountView::setUpTwoFactor() {
  // Without a window there is nothing to show the dialog on, so the click does nothing. The task
  // gets the shared controller rather than this view.
  if (auto* w = ctx_.window()) spawn(runTotpSetup(*w, ctx_.controllerPtr(), ctx_.l10n()), "two-factor set-up failed: ");
}

void AccountView::changePassword() {
  if (auto* w = ctx_.window())
    spawn(runPasswordChange(*w, ctx_.controllerPtr(), ctx_.l10n()), "password change failed: ");
}

void AccountView::deleteAccount() {
  if (auto* w = ctx_.window()) {
    // The password, the code and any error message are handled inside the task; this view only
    // starts it.
    spawn(runAccountDeletion(*w, ctx_.controllerPtr(), ctx_.l10n()), "account deletion failed: ");
  }
}

}  // namespace vx
