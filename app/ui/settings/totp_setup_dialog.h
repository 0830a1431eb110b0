// SPDX-License-Identifier: GPL-3.0-or-later
// Two-factor set-up: asks the service for a new secret, then shows a dialog
// with the explanation, the otpauth URL as a QR code (160 units, white
// background), the secret as selectable text and a "6-digit code" field.
// Confirming sends the code and refreshes the account, so that the account
// card shows the new state. A refusal shows the service's message.
// TotpSetupPanel is the dialog's content. Main thread only.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_dialog_panel.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_qr_code.h"
#include "app/ui/common/vx_text_field.h"
#include "base/task.h"

namespace vx {

class AppController;

class TotpSetupPanel : public VxDialogPanel {
 public:
  static constexpr int kConfirmed = 1;
  static constexpr int kQrSize = 160;

  TotpSetupPanel(const std::string& otpauthUrl, const std::string& secret, const L10n& l10n, VxDialogHandle handle,
                 std::shared_ptr<std::string> code);

  VxQrCode& qrCode() { return qr_; }
  Gtk::Label& secretLabel() { return secret_; }
  VxTextField& codeField() { return code_; }
  VxPrimaryButton& confirmButton() { return confirm_; }

 private:
  void confirm();

  VxDialogHandle handle_;
  std::shared_ptr<std::string> codeOut_;
  Gtk::Label text_;
  Gtk::Box qrFrame_;
  VxQrCode qr_;
  Gtk::Label secret_;
  VxTextField code_;
  VxGhostButton cancel_;
  VxPrimaryButton confirm_;
};

Task<void> runTotpSetup(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n);

}  // namespace vx
