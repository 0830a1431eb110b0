// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/link_device_sheet.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/ui/home/home_style.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

LinkDeviceSheet::LinkDeviceSheet(std::shared_ptr<SessionEngine> engine, const L10n& l10n, VxDialogHandle handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      engine_(std::move(engine)),
      l10n_(l10n),
      handle_(std::move(handle)),
      cancel_(l10n[k::linkDeviceCancel], [this] { handle_.close(kVxDialogDismissed); }),
      confirm_(l10n[k::linkDeviceConfirm], [this] { handle_.close(kConfirmed); }) {
  HomeStyle::install();
  set_name("vx-link-device-sheet");
  set_margin_start(24);
  set_margin_end(24);
  set_margin_top(20);
  set_margin_bottom(24);
  title_.set_text(l10n[k::linkDeviceTitle]);
  title_.get_style_context()->add_class("vx-title-large");
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  body_.set_text(l10n[k::linkDeviceBody]);
  body_.get_style_context()->add_class("vx-body-medium");
  body_.set_xalign(0);
  body_.set_line_wrap(true);
  body_.set_margin_top(8);
  device_.get_style_context()->add_class("vx-key-value");
  device_.set_margin_top(16);
  name_.get_style_context()->add_class("vx-title-medium");
  name_.set_xalign(0);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Makes show_all() below skip the name label, so refresh() alone decides whether it is visible
  // and an unnamed peer leaves no blank line.
  name_.set_no_show_all(true);
  id_.get_style_context()->add_class("vx-sheet-id");
  id_.set_xalign(0);
  device_.pack_start(name_, Gtk::PACK_SHRINK);
  device_.pack_start(id_, Gtk::PACK_SHRINK);
  actions_.set_halign(Gtk::ALIGN_END);
  actions_.set_margin_top(20);
  actions_.pack_start(cancel_, Gtk::PACK_SHRINK);
  actions_.pack_start(confirm_, Gtk::PACK_SHRINK);
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(body_, Gtk::PACK_SHRINK);
  pack_start(device_, Gtk::PACK_SHRINK);
  pack_start(actions_, Gtk::PACK_SHRINK);
  show_all();
  changes_ = engine_->observe([this] { refresh(); });
  // Fills in what the engine already knows; the observer above covers later changes.
  refresh();
}

void LinkDeviceSheet::refresh() {
  const auto& peer = engine_->remotePeer();
  // Without a peer both texts become empty and the name is hidden.
  const std::string name = peer ? peer->name : "";
  name_.set_text(name);
  name_.set_visible(!name.empty());
  id_.set_text(peer ? VxIds::format(peer->vxId) : "");
}

// window and l10n are held by reference across the suspension, so both must outlive the sheet.
Task<bool> LinkDeviceSheet::show(Gtk::Window& window, std::shared_ptr<SessionEngine> engine, const L10n& l10n) {
  VxDialogBuilder build = [engine, &l10n](const VxDialogHandle& handle) {
    return std::make_unique<LinkDeviceSheet>(engine, l10n, handle);
  };
  int result = co_await showVxSheet(window, std::move(build));
  co_return result == kConfirmed;
}

}  // namespace vx
