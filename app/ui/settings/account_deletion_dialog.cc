// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/account_deletion_dialog.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/util/service_error_text.h"
#include "app/ui/util/text_utils.h"

namespace vx {

namespace k = L10nKey;

// Asks for the proofs needed to delete an account, then sends the deletion. runAccountDeletion
// creates an Answer shared with the panel; confirm fills it and closes with kConfirmed, and the
// waiting coroutine goes on from there. Any other result ends it with the account untouched.
AccountDeletionPanel::AccountDeletionPanel(bool withCode, const L10n& l10n, VxDialogHandle handle,
                                           std::shared_ptr<Answer> answer)
    : VxDialogPanel(l10n[k::deleteMyAccount], 380),
      handle_(std::move(handle)),
      answer_(std::move(answer)),
      text_(l10n[k::deleteAccountText] + "\n" + l10n[k::deleteAccountPasswordText]),
      password_(l10n[k::password], VxTextField::Options{.hidden = true}),
      cancel_(l10n[k::cancel], [this] { handle_.close(kVxDialogDismissed); }),
      delete_(l10n[k::deleteAction], [this] { confirm(); }) {
  set_name("vx-account-deletion-dialog");
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  // With wrapping on, a natural width of one character keeps the long text from widening the
  // dialog; it wraps at the width it is given.
  text_.set_max_width_chars(1);
  content().pack_start(text_, false, false);
  content().pack_start(password_, false, false);
  if (withCode) {
    code_ = std::make_unique<VxTextField>(l10n[k::sixDigitCode],
                                          VxTextField::Options{.purpose = Gtk::INPUT_PURPOSE_DIGITS, .maxLength = 6});
    content().pack_start(*code_, false, false);
  }
  // The entry can take the focus only once it is on screen, so this waits for its map signal.
  password_.entry().signal_map().connect([this] { password_.entry().grab_focus(); });
  addAction(cancel_);
  addAction(delete_);
  show_all();
}

void AccountDeletionPanel::confirm() {
  // The dialog stays open and nothing is written to the answer.
  if (password_.text().empty()) return;
  answer_->password = password_.text();
  if (code_) {
    std::string code = trimmed(code_->text());
    // A field left blank or holding only spaces leaves the code unset, so the deletion goes out
    // without one.
    if (!code.empty()) answer_->code = std::move(code);
  }
  handle_.close(kConfirmed);
}

// window and l10n are held by reference across both awaits, so they must outlive the task; the
// controller is kept alive by its shared pointer.
Task<void> runAccountDeletion(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n) {
  auto answer = std::make_shared<AccountDeletionPanel::Answer>();
  // The account can be absent; no code field is shown then.
  const bool withCode = controller->account().account() && controller->account().account()->totpEnabled;
  VxDialogBuilder build = [&l10n, answer, withCode](const VxDialogHandle& handle) {
    return std::make_unique<AccountDeletionPanel>(withCode, l10n, handle, answer);
  };
  const int result = co_await showVxDialog(window, std::move(build));
  if (result != AccountDeletionPanel::kConfirmed) co_return;
  std::exception_ptr error;
  try {
    co_await controller->account().deleteAccount(std::move(answer->password), std::move(answer->code));
  } catch (...) {
    // Any exception ends up here and becomes a message below; success shows nothing.
    error = std::current_exception();
  }
  if (error) showVxSnack(window, accountErrorText(error, l10n));
}

}  // namespace vx
