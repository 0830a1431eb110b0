// SPDX-License-Identifier: GPL-3.0-or-later
// GtkTextClipboard: the desktop clipboard's plain text through the
// toolkit (the CLIPBOARD selection of the window's display), for sessions
// that share the clipboard. Reading waits for the owner's answer without
// blocking the loop. Main thread only.
#pragma once

#include "app/services/desktop/clipboard.h"

namespace vx {

class GtkTextClipboard : public Clipboard {
 public:
  Task<std::optional<std::string>> readText() override;
  Task<void> writeText(std::string text) override;
};

}  // namespace vx
