// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/oauth_dialog.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_dialog_panel.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_text_field.h"
#include "app/ui/settings/settings_context.h"
#include "app/ui/util/text_utils.h"

namespace vx {

namespace k = L10nKey;

namespace {

constexpr int kConfirmed = 1;

// Enter in the field and the sign-in button both lead to confirm(), which stores the trimmed text
// before it closes the dialog.
class OauthPanel : public VxDialogPanel {
 public:
  OauthPanel(const std::string& title, const L10n& l10n, VxDialogHandle handle, std::shared_ptr<std::string> token)
      : VxDialogPanel(title, 360),
        handle_(std::move(handle)),
        token_(std::move(token)),
        field_(l10n[k::idToken]),
        cancel_(l10n[k::cancel], [this] { handle_.close(kVxDialogDismissed); }),
        confirm_(l10n[k::signIn], [this] { confirm(); }) {
    set_name("vx-oauth-dialog");
    field_.entry().signal_activate().connect([this] { confirm(); });
    // The focus is taken on mapping, because the entry is not yet on screen during construction.
    field_.entry().signal_map().connect([this] { field_.entry().grab_focus(); });
    content().pack_start(field_, false, false);
    addAction(cancel_);
    addAction(confirm_);
  }

 private:
  void confirm() {
    *token_ = trimmed(field_.text());
    handle_.close(kConfirmed);
  }

  VxDialogHandle handle_;
  std::shared_ptr<std::string> token_;
  VxTextField field_;
  VxGhostButton cancel_;
  VxPrimaryButton confirm_;
};

}  // namespace

Task<void> showOauthDialog(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n,
                           std::string provider) {
  auto token = std::make_shared<std::string>();
  const std::string title = l10n[provider == "apple" ? k::continueWithApple : k::continueWithGoogle];
  // The title is captured by reference and lives in the coroutine frame across the await; l10n
  // belongs to the caller and must outlive the dialog.
  VxDialogBuilder build = [&title, &l10n, token](const VxDialogHandle& handle) {
    return std::make_unique<OauthPanel>(title, l10n, handle, token);
  };
  const int result = co_await showVxDialog(window, std::move(build));
  if (result != kConfirmed || token->empty()) co_return;
  std::exception_ptr error;
  try {
    co_await controller->account().oauth(provider, *token);
  } catch (...) {
    error = std::current_exception();
  }
  // A null error means success, which shows no message here.
  if (error) showVxSnack(window, accountErrorText(error, l10n));
}

}  // namespace vx
