// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/control_card.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"

namespace vx {

namespace k = L10nKey;

// Funnels Enter in the field, the main button and the two text buttons into request(), which
// passes the wanted rights to the owner's callback. The ID itself is not passed: the owner reads
// it from idField(). VxCardContent comes first among the bases because bases are built in that
// order and VxCard is given content_. The two text buttons get their labels in update(), so the
// constructor ends by calling it.
ControlCard::ControlCard(const L10n& l10n, Connect connect)
    : VxCardContent(12),
      VxCard(content_, VxCard::Options{.title = l10n[k::controlDevice], .subtitle = l10n[k::controlDeviceSubtitle]}),
      onConnect_(std::move(connect)),
      idField_([this] { request(std::nullopt); }),
      connect_(l10n[k::connect], [this] { request(std::nullopt); }, VxIconKind::monitor, /*fillWidth=*/true) {
  set_name("vx-control-card");
  for (Gtk::Button* b : {&filesOnly_, &viewOnly_}) {
    b->get_style_context()->add_class("vx-text-button");
    b->set_relief(Gtk::RELIEF_NONE);
  }
  filesOnly_.signal_clicked().connect([this] { request(std::vector<SessionRight>{SessionRight::files}); });
  viewOnly_.signal_clicked().connect([this] { request(std::vector<SessionRight>{SessionRight::clipboard}); });
  options_.add(filesOnly_);
  options_.add(viewOnly_);
  content_.pack_start(idField_, Gtk::PACK_SHRINK);
  content_.pack_start(connect_, Gtk::PACK_SHRINK);
  content_.pack_start(options_, Gtk::PACK_SHRINK);
  content_.show_all();
  update(l10n);
}

void ControlCard::update(const L10n& l10n) {
  setTitle(l10n[k::controlDevice]);
  setSubtitle(l10n[k::controlDeviceSubtitle]);
  connect_.setLabel(l10n[k::connect]);
  filesOnly_.set_label(l10n[k::transferFilesOnly]);
  viewOnly_.set_label(l10n[k::viewOnly]);
}

void ControlCard::request(std::optional<std::vector<SessionRight>> rights) {
  // An empty callback is allowed; the click then does nothing.
  if (onConnect_) onConnect_(std::move(rights));
}

}  // namespace vx
