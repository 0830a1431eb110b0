// SPDX-License-Identifier: GPL-3.0-or-later
// The identity-provider sign-in: a dialog titled "Continue with Apple" (or
// Google) with one "id_token" field, Cancel and Sign in. A non-empty token
// goes to the controller's oauth; a refusal shows the service's message.
// Main thread only.
#pragma once

#include <gtkmm/window.h>

#include <memory>
#include <string>

#include "app/l10n/app_localizations.h"
#include "base/task.h"

namespace vx {

class AppController;

// provider: "apple" or "google".
Task<void> showOauthDialog(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n,
                           std::string provider);

}  // namespace vx
