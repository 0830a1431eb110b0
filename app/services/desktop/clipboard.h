// SPDX-License-Identifier: GPL-3.0-or-later
// Clipboard: the system clipboard's plain text as a session sees it. The
// session engine polls it to send local copies to the peer and writes the
// peer's text into it. The desktop implementation sits on the toolkit's
// clipboard; tests use a fake. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "base/task.h"

namespace vx {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The current plain text, or nothing when the clipboard holds no text.
  virtual Task<std::optional<std::string>> readText() = 0;
  virtual Task<void> writeText(std::string text) = 0;
};

}  // namespace vx
