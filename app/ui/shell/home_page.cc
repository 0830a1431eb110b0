/*
 * Shows two cards, one with this device's ID and session password and one for entering the ID of a
 * device to control. The constructor packs the widgets, subscribes to the controller and the
 * locale, and calls refresh(), which later runs again on either notification. The ID field and the
 * Connect button share submit(), which hands the normalized ID to the callback.
 */
#include "app/ui/shell/home_page.h"

#include "app/l10n/l10n_keys.h"
#include "app/models/vx_ids.h"
#include "app/state/app_controller.h"

namespace vx {

namespace k = L10nKey;

HomePage::HomePage(std::shared_ptr<AppController> controller, LocaleState& locale,
                   std::function<void(std::string)> connect)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      controller_(std::move(controller)),
      locale_(locale),
      onConnect_(std::move(connect)),
      idBox_("", locale.l10n()[k::copy], locale.l10n()[k::copied],
             [this] { spawn(controller_->copyToClipboard(VxIds::format(controller_->vxId())), "copy failed: "); }),
      renew_(locale.l10n()[k::renew], [this] { spawn(controller_->renewSessionPassword(), "renew failed: "); }),
      deviceCard_(device_, VxCard::Options{.title = locale.l10n()[k::homeThisDevice],
                                           .subtitle = locale.l10n()[k::homeThisDeviceSubtitle]}),
      idField_([this] { submit(); }),
      connect_(locale.l10n()[k::connect], [this] { submit(); }),
      controlCard_(control_, VxCard::Options{.title = locale.l10n()[k::controlDevice],
                                             .subtitle = locale.l10n()[k::controlDeviceSubtitle]}) {
  set_name("vx-home-page");
  get_style_context()->add_class("vx-page");
  set_margin_start(24);
  set_margin_end(24);
  set_margin_top(24);
  set_margin_bottom(24);
  passwordCaption_.get_style_context()->add_class("vx-label-small");
  passwordCaption_.set_xalign(0);
  password_.get_style_context()->add_class("vx-password-text");
  password_.set_xalign(0);
  password_.set_selectable(true);
  passwordRow_.pack_start(password_, Gtk::PACK_EXPAND_WIDGET);
  passwordRow_.pack_end(renew_, Gtk::PACK_SHRINK);
  device_.pack_start(idBox_, Gtk::PACK_SHRINK);
  device_.pack_start(passwordCaption_, Gtk::PACK_SHRINK);
  device_.pack_start(passwordRow_, Gtk::PACK_SHRINK);
  control_.pack_start(idField_, Gtk::PACK_SHRINK);
  connect_.set_halign(Gtk::ALIGN_END);
  control_.pack_start(connect_, Gtk::PACK_SHRINK);
  pack_start(deviceCard_, Gtk::PACK_SHRINK);
  pack_start(controlCard_, Gtk::PACK_SHRINK);
  show_all();
  // Subscribing comes after the packing, and the direct refresh() below supplies the first values:
  // the password and its caption have no text until it runs.
  controllerSub_ = controller_->observe([this] { refresh(); });
  localeSub_ = locale_.observe([this] { refresh(); });
  refresh();
}

// Rewrites all values and texts whichever source notified, so a renewed password and a language
// switch take the same path. What the user has typed in idField_ is left alone.
void HomePage::refresh() {
  const L10n& l10n = locale_.l10n();
  idBox_.setId(VxIds::format(controller_->vxId()));
  idBox_.setLabels(l10n[k::copy], l10n[k::copied]);
  passwordCaption_.set_text(l10n[k::homeSessionPassword]);
  password_.set_text(controller_->sessionPassword());
  renew_.setLabel(l10n[k::renew]);
  deviceCard_.setTitle(l10n[k::homeThisDevice]);
  deviceCard_.setSubtitle(l10n[k::homeThisDeviceSubtitle]);
  controlCard_.setTitle(l10n[k::controlDevice]);
  controlCard_.setSubtitle(l10n[k::controlDeviceSubtitle]);
  connect_.setLabel(l10n[k::connect]);
}

// The ID leaves here normalized, whereas idBox_ shows the grouped form from VxIds::format(). No
// check is made on the entry: the callback gets whatever normalize() returns, and without a
// callback nothing happens.
void HomePage::submit() {
  if (onConnect_) onConnect_(VxIds::normalize(idField_.text()));
}

}  // namespace vx
