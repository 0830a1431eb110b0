// SPDX-License-Identifier: GPL-3.0-or-later
// FakeClipboard: a clipboard whose text the test sets; records every read
// and write. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/services/desktop/clipboard.h"

namespace vx::test {

class FakeClipboard : public Clipboard {
 public:
  Task<std::optional<std::string>> readText() override;
  Task<void> writeText(std::string text) override;

  std::optional<std::string> text;
  std::optional<std::string> readError;
  // When set, writeText raises this error and changes nothing.
  std::optional<std::string> writeError;
  int reads = 0;
  std::vector<std::string> writes;
};

}  // namespace vx::test
