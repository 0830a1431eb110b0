// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/totp_setup_dialog.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/settings/settings_context.h"
#include "app/ui/util/text_utils.h"

namespace vx {

namespace k = L10nKey;

TotpSetupPanel::TotpSetupPanel(const std::string& otpauthUrl, const std::string& secret, const L10n& l10n,
                               VxDialogHandle handle, std::shared_ptr<std::string> code)
    : VxDialogPanel(l10n[k::twoFactor], 360),
      handle_(std::move(handle)),
      codeOut_(std::move(code)),
      text_(l10n[k::totpScanText]),
      qr_(otpauthUrl, kQrSize),
      secret_(secret),
      code_(l10n[k::sixDigitCode], VxTextField::Options{.purpose = Gtk::INPUT_PURPOSE_DIGITS, .maxLength = 6}),
      cancel_(l10n[k::cancel], [this] { handle_.close(kVxDialogDismissed); }),
      confirm_(l10n[k::confirm], [this] { confirm(); }) {
  set_name("vx-totp-dialog");
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  text_.set_max_width_chars(1);
  qrFrame_.get_style_context()->add_class("vx-qr-frame");
  qrFrame_.set_halign(Gtk::ALIGN_CENTER);
  qrFrame_.pack_start(qr_, false, false);
  secret_.set_selectable(true);
  secret_.set_line_wrap(true);
  // A secret without spaces offers no word boundary to break at, so it has to wrap between
  // characters to fit the panel.
  secret_.set_line_wrap_mode(Pango::WRAP_CHAR);
  secret_.set_max_width_chars(1);
  secret_.get_style_context()->add_class("vx-secret-text");
  secret_.set_justify(Gtk::JUSTIFY_CENTER);
  code_.entry().signal_activate().connect([this] { confirm(); });
  content().pack_start(text_, false, false);
  content().pack_start(qrFrame_, false, false);
  content().pack_start(secret_, false, false);
  content().pack_start(code_, false, false);
  addAction(cancel_);
  addAction(confirm_);
  show_all();
}

// The code is stored before the close, because closing lets the waiting coroutine go on and read
// it. Nothing is checked here: an empty or short code is passed on as it is.
void TotpSetupPanel::confirm() {
  *codeOut_ = trimmed(code_.text());
  handle_.close(kConfirmed);
}

// window and l10n are held by reference across every wait, so both must outlive the whole set-up;
// the controller is kept alive by its shared pointer.
Task<void> runTotpSetup(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n) {
  std::map<std::string, std::string> setup;
  std::exception_ptr error;
  try {
    setup = co_await controller->api()->totpSetup();
  } catch (...) {
    error = std::current_exception();
  }
  // If no secret could be fetched, the dialog is never opened.
  if (error) {
    showVxSnack(window, accountErrorText(error, l10n));
    co_return;
  }
  // Shared ownership lets the code outlive the panel, which may already be destroyed when the
  // result arrives.
  auto code = std::make_shared<std::string>();
  // operator[] gives an empty string for a key the reply lacks, and needs a non-const map.
  const std::string url = setup["otpauth_url"];
  const std::string secret = setup["secret"];
  VxDialogBuilder build = [&url, &secret, &l10n, code](const VxDialogHandle& handle) {
    return std::make_unique<TotpSetupPanel>(url, secret, l10n, handle, code);
  };
  const int result = co_await showVxDialog(window, std::move(build));
  // Cancelling or dismissing ends here and sends no code to the service.
  if (result != TotpSetupPanel::kConfirmed) co_return;
  try {
    // The sync runs only after the code was accepted; a refused code throws and skips it. An
    // exception from either call is shown below.
    co_await controller->api()->totpConfirm(*code);
    co_await controller->account().syncAccountData();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) showVxSnack(window, accountErrorText(error, l10n));
}

}  // namespace vx
