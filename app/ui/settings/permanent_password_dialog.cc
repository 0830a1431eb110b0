// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/permanent_password_dialog.h"

#include <glib.h>

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

namespace vx {

namespace k = L10nKey;

PermanentPasswordPanel::PermanentPasswordPanel(const L10n& l10n, VxDialogHandle handle,
                                               std::shared_ptr<std::string> password)
    : VxDialogPanel(l10n[k::permanentPassword], 360),
      handle_(std::move(handle)),
      password_(std::move(password)),
      line_(l10n[k::confirmOnThisDevice]),
      field_(l10n[k::password], VxTextField::Options{.hidden = true}),
      help_(l10n[k::permanentPasswordHelp]),
      cancel_(l10n[k::cancel], [this] { handle_.close(kVxDialogDismissed); }),
      save_(l10n[k::save], [this] { save(); }) {
  set_name("vx-permanent-password-dialog");
  line_.set_xalign(0);
  line_.set_line_wrap(true);
  help_.get_style_context()->add_class("vx-body-small");
  help_.set_xalign(0);
  help_.set_line_wrap(true);
  // Keeps the natural width of the help text small, so that it wraps within the panel instead of
  // widening it.
  help_.set_max_width_chars(1);
  field_.entry().signal_activate().connect([this] { save(); });
  field_.entry().signal_map().connect([this] { field_.entry().grab_focus(); });
  content().pack_start(line_, false, false);
  fieldAndHelp_.pack_start(field_, false, false);
  fieldAndHelp_.pack_start(help_, false, false);
  content().pack_start(fieldAndHelp_, false, false);
  addAction(cancel_);
  addAction(save_);
  show_all();
}

// The text is copied out before the field is emptied, and the dialog closes last, when the shared
// string is already filled.
void PermanentPasswordPanel::save() {
  *password_ = field_.text();
  field_.setText("");
  handle_.close(kSaved);
}

// Counts characters, not bytes: 7 are refused and 8 accepted, however many bytes they take.
bool acceptablePermanentPassword(const std::string& password) {
  return g_utf8_strlen(password.c_str(), -1) >= PermanentPasswordPanel::kMinLength;
}

Task<void> runPermanentPasswordSetup(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n) {
  auto password = std::make_shared<std::string>();
  VxDialogBuilder build = [&l10n, password](const VxDialogHandle& handle) {
    return std::make_unique<PermanentPasswordPanel>(l10n, handle, password);
  };
  const int result = co_await showVxDialog(window, std::move(build));
  // A password that is too short ends the flow like a dismissal, without a message.
  if (result != PermanentPasswordPanel::kSaved || !acceptablePermanentPassword(*password)) co_return;
  std::string chosen = std::move(*password);
  // A moved-from string has unspecified contents, so the shared one is emptied explicitly.
  password->clear();
  co_await controller->setPermanentPassword(std::move(chosen));
}

}  // namespace vx
