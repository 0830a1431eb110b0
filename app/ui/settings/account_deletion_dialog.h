// SPDX-License-Identifier: GPL-3.0-or-later
// Account deletion: AccountDeletionPanel says what deletion erases and asks
// for the password again and, when the account uses two-factor codes, a
// code; "Delete" (red) stays without effect while the password is empty.
// runAccountDeletion shows it and sends the deletion with those proofs; a
// refusal (a wrong password, a wrong code) shows its text and the account
// stays. Main thread only.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_dialog_panel.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_text_field.h"
#include "base/task.h"

namespace vx {

class AppController;

class AccountDeletionPanel : public VxDialogPanel {
 public:
  static constexpr int kConfirmed = 1;

  struct Answer {
    std::string password;
    std::optional<std::string> code;
  };

  AccountDeletionPanel(bool withCode, const L10n& l10n, VxDialogHandle handle, std::shared_ptr<Answer> answer);

  VxTextField& passwordField() { return password_; }
  VxTextField* codeField() { return code_.get(); }
  VxGhostButton& cancelButton() { return cancel_; }
  VxDangerButton& deleteButton() { return delete_; }

 private:
  void confirm();

  VxDialogHandle handle_;
  std::shared_ptr<Answer> answer_;
  Gtk::Label text_;
  VxTextField password_;
  std::unique_ptr<VxTextField> code_;
  VxGhostButton cancel_;
  VxDangerButton delete_;
};

Task<void> runAccountDeletion(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n);

}  // namespace vx
