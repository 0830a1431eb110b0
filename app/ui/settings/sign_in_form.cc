// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/sign_in_form.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/settings/oauth_dialog.h"
#include "app/ui/util/text_utils.h"

namespace vx {

namespace k = L10nKey;

SignInForm::SignInForm(const SettingsContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      ctx_(context),
      email_("", VxTextField::Options{.purpose = Gtk::INPUT_PURPOSE_EMAIL}),
      password_("", VxTextField::Options{.hidden = true}),
      // No length limit: a pasted code often brings spaces, trimmed on use.
      code_("", VxTextField::Options{.purpose = Gtk::INPUT_PURPOSE_DIGITS}),
      signIn_(
          "", [this] { signIn(); }, std::nullopt, true),
      create_(
          "", [this] { createAccount(); }, std::nullopt, true),
      apple_(
          "", [this] { providerSignIn("apple"); }, VxIconKind::apple, true),
      google_("", [this] { providerSignIn("google"); }, VxIconKind::google, true) {
  set_name("vx-sign-in-form");
  // Keeps a show_all() on the form or on a parent from revealing the code field before it is
  // needed.
  code_.set_no_show_all(true);
  password_.entry().signal_activate().connect([this] { signIn(); });
  code_.entry().signal_activate().connect([this] { signIn(); });
  // Enter in the e-mail field moves on to the password; in the other two fields it submits.
  email_.entry().signal_activate().connect([this] { password_.entry().grab_focus(); });
  pack_start(email_, false, false);
  pack_start(password_, false, false);
  pack_start(code_, false, false);
  signIn_.set_margin_top(4);
  pack_start(signIn_, false, false);
  pack_start(create_, false, false);
  providers_.set_homogeneous(true);
  providers_.pack_start(apple_, true, true);
  providers_.pack_start(google_, true, true);
  pack_start(providers_, false, false);
  show_all();
  code_.hide();  // until the service asks for a code
  refresh();
}

void SignInForm::refresh() {
  const L10n& l10n = ctx_.l10n();
  email_.setLabel(l10n[k::email]);
  password_.setLabel(l10n[k::password]);
  code_.setLabel(l10n[k::sixDigitCode]);
  signIn_.setLabel(l10n[k::signIn]);
  create_.setLabel(l10n[k::createAccount]);
  apple_.setLabel(l10n[k::continueWithApple]);
  google_.setLabel(l10n[k::continueWithGoogle]);
}

// Sets the flag that attempt() tests as well as the look of the buttons, because Enter in a field
// can start an attempt without a button.
void SignInForm::setBusy(bool busy) {
  busy_ = busy;
  signIn_.setBusy(busy);
  create_.set_sensitive(!busy);
}

Task<void> SignInForm::attempt(bool registering) {
  const std::string email = trimmed(email_.text());
  const std::string password = password_.text();
  if (email.empty() || password.empty() || busy_) co_return;
  std::optional<std::string> code;
  if (codeStep_ && !registering) {
    code = trimmed(code_.text());
    // Nothing to check yet: not a wrong code.
    if (code->empty()) co_return;
  }
  setBusy(true);
  const WeakToken alive = lifetime_.token();
  auto controller = ctx_.controllerPtr();
  std::exception_ptr error;
  AuthResult result;
  try {
    if (registering) {
      result = co_await controller->account().registerAccount(email, password);
    } else {
      result = co_await controller->account().login(email, password, code);
    }
  } catch (...) {
    error = std::current_exception();
  }
  // Signed in: the account card has dropped this form by now.
  if (!alive.alive()) co_return;
  if (error) {
    ctx_.snack(ctx_.errorText(error));
  } else if (result.needTotp) {
    // Asked again after a code was sent: the service refused that code.
    if (code) {
      ctx_.snack(ctx_.l10n()[k::signInWrongCode]);
      code_.setText("");
    }
    codeStep_ = true;
    code_.show();
    code_.entry().grab_focus();
  } else {
    password_.setText("");
    code_.setText("");
    codeStep_ = false;
    code_.hide();
  }
  setBusy(false);
}

void SignInForm::providerSignIn(const std::string& provider) {
  // Without a window there is nothing to put the dialog over, so the click does nothing.
  auto* window = ctx_.window();
  if (!window) return;
  spawn(showOauthDialog(*window, ctx_.controllerPtr(), ctx_.l10n(), provider), "identity-provider sign-in failed: ");
}

}  // namespace vx
