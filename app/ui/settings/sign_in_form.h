// SPDX-License-Identifier: GPL-3.0-or-later
// SignInForm: the account card while signed out: e-mail, password and,
// once the service asked for it, the 6-digit code; "Sign in" (busy while an
// attempt runs), "Create an account", and the two identity providers. An
// attempt with an empty e-mail or password does nothing. The fields live as
// long as the form, which the account card drops once signed in. Main
// thread only.
#pragma once

#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_text_field.h"
#include "app/ui/settings/settings_context.h"
#include "base/lifetime.h"
#include "base/task.h"

namespace vx {

class SignInForm : public Gtk::Box {
 public:
  explicit SignInForm(const SettingsContext& context);

  void refresh();
  // Runs a sign-in (or a registration) with the fields as they are.
  void signIn() { spawn(attempt(false), "sign-in failed: "); }
  void createAccount() { spawn(attempt(true), "registration failed: "); }

  VxTextField& emailField() { return email_; }
  VxTextField& passwordField() { return password_; }
  VxTextField& codeField() { return code_; }
  bool codeStep() const { return codeStep_; }
  bool busy() const { return busy_; }
  VxPrimaryButton& signInButton() { return signIn_; }
  VxGhostButton& createButton() { return create_; }

 private:
  Task<void> attempt(bool registering);
  void setBusy(bool busy);
  void providerSignIn(const std::string& provider);

  const SettingsContext& ctx_;
  Lifetime lifetime_;
  VxTextField email_;
  VxTextField password_;
  VxTextField code_;
  VxPrimaryButton signIn_;
  VxGhostButton create_;
  Gtk::Box providers_{Gtk::ORIENTATION_HORIZONTAL, 10};
  VxGhostButton apple_;
  VxGhostButton google_;
  bool codeStep_ = false;
  bool busy_ = false;
};

}  // namespace vx
