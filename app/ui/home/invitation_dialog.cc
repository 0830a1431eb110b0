// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/invitation_dialog.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/desktop/deep_links.h"
#include "app/state/app_controller.h"
#include "app/ui/home/home_style.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

InvitationDialog::InvitationDialog(std::string link, std::string text, const L10n& l10n, Copy copy,
                                   VxDialogHandle handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      invitation_(std::move(text)),
      onCopy_(std::move(copy)),
      handle_(std::move(handle)),
      qr_(std::move(link)),
      copy_(l10n[k::copy], [this] { copyAndClose(); }),
      share_(l10n[k::shareInvitation], [this] { copyAndClose(); }) {
  HomeStyle::install();
  set_name("vx-invitation-dialog");
  get_style_context()->add_class("vx-dialog");
  set_size_request(360, -1);
  title_.set_text(l10n[k::shareInvitation]);
  title_.get_style_context()->add_class("vx-dialog-title");
  title_.set_xalign(0);
  title_.set_margin_bottom(16);
  text_.set_text(invitation_);
  text_.get_style_context()->add_class("vx-invitation-text");
  text_.set_selectable(true);
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  text_.set_max_width_chars(40);
  text_.set_xalign(0);
  text_.set_margin_top(12);
  actions_.set_halign(Gtk::ALIGN_END);
  actions_.set_margin_top(20);
  actions_.pack_start(copy_, Gtk::PACK_SHRINK);
  actions_.pack_start(share_, Gtk::PACK_SHRINK);
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(qr_, Gtk::PACK_SHRINK);
  pack_start(text_, Gtk::PACK_SHRINK);
  pack_start(actions_, Gtk::PACK_SHRINK);
  show_all();
}

std::string InvitationDialog::linkOf(const AppController& controller) {
  return DeepLinks::build(controller.identity().vxId(), controller.linkServer());
}

std::string InvitationDialog::textOf(const AppController& controller, const L10n& l10n) {
  return l10n.invitationText(linkOf(controller), VxIds::format(controller.identity().vxId()),
                             controller.incoming().sessionPassword());
}

void InvitationDialog::copyAndClose() {
  if (!handle_.open()) return;
  if (onCopy_) onCopy_(invitation_);
  handle_.close(1);
}

Task<void> InvitationDialog::show(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n) {
  std::string link = linkOf(*controller);
  std::string text = textOf(*controller, l10n);
  Copy copy = [controller](const std::string& t) { spawn(controller->copyToClipboard(t), "copy failed: "); };
  VxDialogBuilder build = [link, text, &l10n, copy](const VxDialogHandle& handle) {
    return std::make_unique<InvitationDialog>(link, text, l10n, copy, handle);
  };
  co_await showVxDialog(window, std::move(build));
}

}  // namespace vx
