// SPDX-License-Identifier: GPL-3.0-or-later
// The session screen's transient panels: the menu sheet (one entry per
// choice; choosing one closes the sheet with its position, closing it
// otherwise chooses nothing) and the security fingerprint dialog. Main
// thread only.
#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/theme/vx_presentation.h"
#include "base/task.h"

namespace vx {

class L10n;

// Told the handle of a dialog once it is open, so that its opener can close it.
using OnDialogOpen = std::function<void(const VxDialogHandle&)>;

// The position of the chosen entry, or none. `current`, when given, is the
// entry in force: it is marked (a check and the class "vx-current") and
// has the keyboard.
Task<std::optional<std::size_t>> showSessionMenu(Gtk::Window& window, std::vector<std::string> entries,
                                                 OnDialogOpen onOpen = {},
                                                 std::optional<std::size_t> current = std::nullopt);
// Asks before an action that cannot be undone from here: true only when the
// user pressed `confirmLabel` (not Cancel, Escape or a click outside).
Task<bool> showConfirmDialog(Gtk::Window& window, const L10n& l10n, std::string title, std::string body,
                             std::string confirmLabel, OnDialogOpen onOpen = {});
Task<void> showFingerprintDialog(Gtk::Window& window, const L10n& l10n, std::string fingerprint,
                                 OnDialogOpen onOpen = {});

}  // namespace vx
