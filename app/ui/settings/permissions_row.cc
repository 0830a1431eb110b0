// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/permissions_row.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/permissions/permissions_wizard.h"

namespace vx {

namespace k = L10nKey;

PermissionsRow::PermissionsRow(const SettingsContext& context)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), ctx_(context), badge_("", VxBadgeTone::ok), button_("", [this] {
        // Without a window there is nothing to attach the assistant to, and the press does
        // nothing.
        if (auto* w = ctx_.window()) {
          spawn(showPermissionsWizard(*w, ctx_.controllerPtr(), ctx_.l10n()), "permissions assistant failed: ");
        }
      }) {
  set_name("vx-permissions-row");
  title_.get_style_context()->add_class("vx-switch-title");
  title_.set_xalign(0);
  pack_start(title_, true, true);
  button_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(badge_, false, false);
  pack_start(button_, false, false);
  show_all();
  refresh();
}

void PermissionsRow::refresh() {
  const L10n& l10n = ctx_.l10n();
  const PermissionStatus& p = ctx_.controller().permissions();
  // Until the status has been queried the row does not warn; afterwards one missing permission is
  // enough for "to grant".
  const bool granted = !p.queried || (p.screenCapture && p.accessibility);
  title_.set_text(l10n[k::permissions]);
  badge_.set_text(l10n[granted ? k::granted : k::toGrant]);
  badge_.setTone(granted ? VxBadgeTone::ok : VxBadgeTone::warn);
  button_.setLabel(l10n[k::permissionsAssistant]);
}

}  // namespace vx
