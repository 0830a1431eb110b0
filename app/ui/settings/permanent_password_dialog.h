// SPDX-License-Identifier: GPL-3.0-or-later
// Setting the permanent password: PermanentPasswordPanel shows "Confirm on
// this device", a hidden field and the help line; "Save" closes it. The
// password is set only when it has at least 8 characters; a shorter one
// sets nothing. Main thread only.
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
#include "app/ui/common/vx_text_field.h"
#include "base/task.h"

namespace vx {

class AppController;

class PermanentPasswordPanel : public VxDialogPanel {
 public:
  static constexpr int kSaved = 1;
  static constexpr long kMinLength = 8;

  PermanentPasswordPanel(const L10n& l10n, VxDialogHandle handle, std::shared_ptr<std::string> password);

  VxTextField& passwordField() { return field_; }
  VxPrimaryButton& saveButton() { return save_; }

 private:
  void save();

  VxDialogHandle handle_;
  std::shared_ptr<std::string> password_;
  Gtk::Label line_;
  Gtk::Box fieldAndHelp_{Gtk::ORIENTATION_VERTICAL, 4};
  VxTextField field_;
  Gtk::Label help_;
  VxGhostButton cancel_;
  VxPrimaryButton save_;
};

// True when the password is long enough to be kept.
bool acceptablePermanentPassword(const std::string& password);

Task<void> runPermanentPasswordSetup(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n);

}  // namespace vx
