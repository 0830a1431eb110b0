// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/device_card.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/home/home_style.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

// Lays out the device's ID, session password and buttons, and forwards clicks to the owner's
// Actions, each of which may be empty. The constructor leaves the ID, password, caption and
// warning text blank; they appear with the first update(), which reads them from the controller
// and is to be called again after a change of state or language.
DeviceCard::DeviceCard(const L10n& l10n, Actions actions)
    : VxCardContent(12),
      VxCard(content_, VxCard::Options{.title = l10n[k::homeThisDevice], .subtitle = l10n[k::homeThisDeviceSubtitle]}),
      actions_(std::move(actions)),
      idBox_("", l10n[k::copy], l10n[k::copied],
             [this] {
               if (actions_.copyId) actions_.copyId();
             }),
      share_(
          l10n[k::shareInvitation],
          [this] {
            if (actions_.share) actions_.share();
          },
          std::nullopt, /*fillWidth=*/true),
      renew_(
          l10n[k::renew],
          [this] {
            if (actions_.renew) actions_.renew();
          },
          std::nullopt, /*fillWidth=*/true),
      permissions_("") {
  HomeStyle::install();
  set_name("vx-device-card");
  passwordCaption_.get_style_context()->add_class("vx-home-caption");
  passwordCaption_.set_xalign(0);
  passwordCaption_.set_valign(Gtk::ALIGN_CENTER);
  password_.get_style_context()->add_class("vx-home-password");
  password_.set_selectable(true);
  password_.set_can_focus(false);
  password_.set_xalign(1);
  password_.set_valign(Gtk::ALIGN_CENTER);
  passwordRow_.pack_start(passwordCaption_, Gtk::PACK_EXPAND_WIDGET);
  passwordRow_.pack_end(password_, Gtk::PACK_SHRINK);
  buttons_.set_homogeneous(true);
  buttons_.pack_start(share_, Gtk::PACK_EXPAND_WIDGET);
  buttons_.pack_start(renew_, Gtk::PACK_EXPAND_WIDGET);
  permissions_.get_style_context()->add_class("vx-clickable");
  // Without a visible window the event box catches clicks while the warning box is drawn straight
  // on the card.
  permissionsClick_.set_visible_window(false);
  permissionsClick_.add(permissions_);
  permissionsClick_.add_events(Gdk::BUTTON_RELEASE_MASK);
  permissionsClick_.signal_button_release_event().connect([this](GdkEventButton* event) {
    // Returning false for other buttons lets the event travel on to other handlers.
    if (event->button != 1) return false;
    if (actions_.openPermissions) actions_.openPermissions();
    return true;
  });
  // Keeps a show_all() on the card or a parent from revealing the warning; update() alone decides
  // that. The same flag makes show_all() skip the box's child, so permissions_ is shown by itself
  // on the next line.
  permissionsClick_.set_no_show_all(true);
  permissions_.show_all();
  content_.pack_start(idBox_, Gtk::PACK_SHRINK);
  content_.pack_start(passwordRow_, Gtk::PACK_SHRINK);
  content_.pack_start(buttons_, Gtk::PACK_SHRINK);
  content_.pack_start(permissionsClick_, Gtk::PACK_SHRINK);
  content_.show_all();
}

void DeviceCard::update(const AppController& controller, const L10n& l10n) {
  setTitle(l10n[k::homeThisDevice]);
  setSubtitle(l10n[k::homeThisDeviceSubtitle]);
  idBox_.setId(VxIds::format(controller.identity().vxId()));
  idBox_.setLabels(l10n[k::copy], l10n[k::copied]);
  passwordCaption_.set_text(l10n[k::homeSessionPassword]);
  password_.set_text(controller.incoming().sessionPassword());
  share_.setLabel(l10n[k::shareInvitation]);
  renew_.setLabel(l10n[k::renew]);
  permissions_.label().set_text(l10n[k::permissionsAssistant] + ": " + l10n[k::toGrant]);
  // Visibility is set anew on each update, so the warning goes away once missing() turns false.
  permissionsClick_.set_visible(controller.permissions().missing());
}

}  // namespace vx
