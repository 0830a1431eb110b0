// SPDX-License-Identifier: GPL-3.0-or-later
// Password change: PasswordChangePanel asks for the current password, the
// new one twice and, when the account uses two-factor codes, a code; it
// stays open with "8 characters minimum." or "The two passwords do not
// match." under the fields until the new password is acceptable. Then
// runPasswordChange asks whether the other devices are signed out
// (dismissing that cancels) and sends the change; success shows "Password
// changed.", a refusal the service's message. Main thread only.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_dialog_panel.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_text_field.h"
#include "base/task.h"

namespace vx {

class AppController;

class PasswordChangePanel : public VxDialogPanel {
 public:
  static constexpr int kConfirmed = 1;
  static constexpr long kMinLength = 8;

  struct Answer {
    std::string current;
    std::string next;
    std::optional<std::string> code;
  };

  PasswordChangePanel(bool withCode, const L10n& l10n, VxDialogHandle handle, std::shared_ptr<Answer> answer);

  VxTextField& newField() { return next_; }
  VxTextField& confirmField() { return again_; }
  VxTextField* codeField() { return code_.get(); }
  Gtk::Label& errorLabel() { return error_; }
  VxPrimaryButton& confirmButton() { return confirm_; }

 private:
  void confirm();

  const L10n& l10n_;
  VxDialogHandle handle_;
  std::shared_ptr<Answer> answer_;
  VxTextField current_;
  VxTextField next_;
  VxTextField again_;
  std::unique_ptr<VxTextField> code_;
  Gtk::Label error_;
  VxGhostButton cancel_;
  VxPrimaryButton confirm_;
};

Task<void> runPasswordChange(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n);

}  // namespace vx
