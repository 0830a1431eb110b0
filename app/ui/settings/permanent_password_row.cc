// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/permanent_password_row.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/settings/permanent_password_dialog.h"

namespace vx {

namespace k = L10nKey;

namespace {
// The account pointer is tested before it is dereferenced, since it may be null.
bool twoFactorAccount(const AppController& c) {
  return c.account().isLoggedIn() && c.account().account() && c.account().account()->totpEnabled;
}
}  // namespace

PermanentPasswordRow::PermanentPasswordRow(const SettingsContext& context)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12),
      ctx_(context),
      badge_("", VxBadgeTone::grey),
      button_("", [this] { press(); }) {
  set_name("vx-permanent-password-row");
  title_.get_style_context()->add_class("vx-switch-title");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  line_.get_style_context()->add_class("vx-body-small");
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(title_, false, false);
  texts_.pack_start(line_, false, false);
  pack_start(texts_, true, true);
  badge_.set_valign(Gtk::ALIGN_CENTER);
  button_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(badge_, false, false);
  pack_start(button_, false, false);
  show_all();
  // The labels, badge and button are built empty and get their first texts here.
  refresh();
}

void PermanentPasswordRow::refresh() {
  const L10n& l10n = ctx_.l10n();
  const AppController& c = ctx_.controller();
  const bool set = c.settings().permanentPasswordSet;
  const bool twoFactor = twoFactorAccount(c);
  title_.set_text(l10n[k::permanentPassword]);
  line_.set_text(l10n[twoFactor ? k::permanentPasswordHelp : k::enableTwoFactorFirst]);
  badge_.set_text(l10n[set ? k::setState : k::notSetState]);
  badge_.setTone(set ? VxBadgeTone::ok : VxBadgeTone::grey);
  button_.setLabel(l10n[set ? k::deleteAction : k::setUp]);
  // The button is disabled only when no password is set and the account lacks two-factor codes.
  button_.set_sensitive(set || twoFactor);
}

void PermanentPasswordRow::press() {
  auto controller = ctx_.controllerPtr();
  if (controller->settings().permanentPasswordSet) {
    // An empty optional removes the password, without a further question.
    spawn(controller->setPermanentPassword(std::nullopt), "permanent password removal failed: ");
    return;
  }
  // Tested again because the account may have changed since refresh() last set the button's
  // sensitivity.
  if (!twoFactorAccount(*controller)) return;
  if (auto* w = ctx_.window())
    spawn(runPermanentPasswordSetup(*w, controller, ctx_.l10n()), "permanent password failed: ");
}

}  // namespace vx
