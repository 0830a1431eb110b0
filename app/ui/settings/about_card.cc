// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/about_card.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

namespace vx {

namespace k = L10nKey;

// Builds the card once, with the switch and the product text still without words; the constructor
// does not call refresh, so a caller has to do it before the card reads right, and again after a
// change of language or settings. The user's toggle goes the other way, through the writer bound
// to the telemetry setting.
AboutCard::AboutCard(const SettingsContext& context)
    : SettingsCard(context),
      telemetry_("", context.writes(&AppSettings::telemetry)),
      card_(body_, VxCard::Options{.title = context.l10n()[k::about]}) {
  set_name("vx-about-card");
  mark_.set_valign(Gtk::ALIGN_CENTER);
  text_.get_style_context()->add_class("vx-body-small");
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  text_.set_selectable(true);
  product_.pack_start(mark_, false, false);
  product_.pack_start(text_, true, true);
  body_.pack_start(telemetry_, false, false);
  body_.pack_start(product_, false, false);
  pack_start(card_, false, false);
  show_all();
}

void AboutCard::refresh() {
  const L10n& l10n = ctx_.l10n();
  const AppController& c = ctx_.controller();
  card_.setTitle(l10n[k::about]);
  refreshSwitches({{&telemetry_, k::telemetry, k::telemetrySubtitle, &AppSettings::telemetry}}, l10n, c.settings());
  // The version stands between two translated pieces, so each language words both sides of it.
  text_.set_text(l10n[k::aboutPrefix] + c.identity().appVersion() + l10n[k::aboutSuffix]);
}

}  // namespace vx
