// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/password_change_dialog.h"

#include <glib.h>

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/settings/question_dialog.h"
#include "app/ui/settings/settings_context.h"
#include "app/ui/util/text_utils.h"

namespace vx {

namespace k = L10nKey;

namespace {
const VxTextField::Options kHidden{.hidden = true};
}  // namespace

PasswordChangePanel::PasswordChangePanel(bool withCode, const L10n& l10n, VxDialogHandle handle,
                                         std::shared_ptr<Answer> answer)
    : VxDialogPanel(l10n[k::changePassword], 360),
      l10n_(l10n),
      handle_(std::move(handle)),
      answer_(std::move(answer)),
      current_(l10n[k::currentPassword], kHidden),
      next_(l10n[k::newPassword], kHidden),
      again_(l10n[k::confirmNewPassword], kHidden),
      cancel_(l10n[k::cancel], [this] { handle_.close(kVxDialogDismissed); }),
      confirm_(l10n[k::confirm], [this] { confirm(); }) {
  set_name("vx-password-dialog");
  content().pack_start(current_, false, false);
  content().pack_start(next_, false, false);
  content().pack_start(again_, false, false);
  // Without two-factor codes code_ stays null, which confirm() tests before reading it.
  if (withCode) {
    code_ = std::make_unique<VxTextField>(l10n[k::sixDigitCode],
                                          VxTextField::Options{.purpose = Gtk::INPUT_PURPOSE_DIGITS, .maxLength = 6});
    content().pack_start(*code_, false, false);
  }
  error_.get_style_context()->add_class("vx-error-text");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  // Keeps show_all() from revealing the empty error line; confirm() shows it when there is a
  // problem.
  error_.set_no_show_all(true);
  content().pack_start(error_, false, false);
  current_.entry().signal_map().connect([this] { current_.entry().grab_focus(); });
  addAction(cancel_);
  addAction(confirm_);
  show_all();
}

void PasswordChangePanel::confirm() {
  const std::string next = next_.text();
  std::string problem;
  // Counts characters, not bytes: "pässwör" takes 9 bytes in UTF-8 but has 7 characters and is
  // refused. The length is tested first, so a short password that also differs from its repetition
  // reports the length.
  if (g_utf8_strlen(next.c_str(), -1) < kMinLength) {
    problem = l10n_[k::eightCharactersMinimum];
  } else if (again_.text() != next) {
    problem = l10n_[k::passwordsDoNotMatch];
  }
  if (!problem.empty()) {
    error_.set_text(problem);
    error_.show();
    return;
  }
  answer_->current = current_.text();
  answer_->next = next;
  if (code_) {
    std::string code = trimmed(code_->text());
    // A blank code leaves the optional unset instead of passing an empty string on.
    if (!code.empty()) answer_->code = std::move(code);
  }
  handle_.close(kConfirmed);
}

Task<void> runPasswordChange(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n) {
  auto answer = std::make_shared<PasswordChangePanel::Answer>();
  // Read once before the dialog opens; without an account no code is asked for.
  const bool withCode = controller->account().account() && controller->account().account()->totpEnabled;
  // The answer is shared by value, but l10n is a reference and must stay valid until the whole
  // flow has ended.
  VxDialogBuilder build = [&l10n, answer, withCode](const VxDialogHandle& handle) {
    return std::make_unique<PasswordChangePanel>(withCode, l10n, handle, answer);
  };
  const int result = co_await showVxDialog(window, std::move(build));
  if (result != PasswordChangePanel::kConfirmed) co_return;
  const std::optional<bool> revokeOthers =
      co_await askQuestion(window, l10n[k::signOutOthersQuestion], l10n[k::signOutOthersText], l10n[k::noKeepThem],
                           l10n[k::yesSignThemOut], false);
  // An empty optional means the question was dismissed and cancels the change; a false answer goes
  // on and keeps the other devices signed in.
  if (!revokeOthers) co_return;
  std::exception_ptr error;
  try {
    co_await controller->api()->changePassword(answer->current, answer->next, *revokeOthers, answer->code);
  } catch (...) {
    error = std::current_exception();
  }
  // Reached on success and failure alike; a null error selects the success text.
  showVxSnack(window, error ? accountErrorText(error, l10n) : l10n[k::passwordChanged]);
}

}  // namespace vx
