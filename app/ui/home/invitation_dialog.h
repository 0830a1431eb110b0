// SPDX-License-Identifier: GPL-3.0-or-later
// InvitationDialog: the content of the "Share invitation" dialog: a QR code
// of this device's invitation link alone (never the password), 12 units
// below it the invitation text (link, grouped ID and session password) as
// selectable text, and two actions, "Copy" and "Share invitation", that both
// put the invitation text on the clipboard and close the dialog.
// show() opens it over a window and completes when it closes. Main thread
// only; the content lives inside the dialog.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/home/qr_code_view.h"
#include "base/task.h"

namespace vx {

class AppController;
class L10n;

class InvitationDialog : public Gtk::Box {
 public:
  using Copy = std::function<void(const std::string& text)>;

  InvitationDialog(std::string link, std::string text, const L10n& l10n, Copy copy, VxDialogHandle handle);

  // The link and the text for this device as the controller knows it now.
  static std::string linkOf(const AppController& controller);
  static std::string textOf(const AppController& controller, const L10n& l10n);
  static Task<void> show(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n);

  QrCodeView& qrCode() { return qr_; }
  Gtk::Label& textLabel() { return text_; }
  VxGhostButton& copyButton() { return copy_; }
  VxPrimaryButton& shareButton() { return share_; }

 private:
  void copyAndClose();

  std::string invitation_;
  Copy onCopy_;
  VxDialogHandle handle_;
  Gtk::Label title_;
  QrCodeView qr_;
  Gtk::Label text_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxGhostButton copy_;
  VxPrimaryButton share_;
};

}  // namespace vx
