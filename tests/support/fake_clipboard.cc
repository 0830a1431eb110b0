// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_clipboard.h"

#include <stdexcept>

namespace vx::test {

// Serves reads and writes from one text field; a read is counted even when it then throws.
Task<std::optional<std::string>> FakeClipboard::readText() {
  ++reads;
  if (readError) throw std::runtime_error(*readError);
  co_return text;
}

Task<void> FakeClipboard::writeText(std::string t) {
  if (writeError) throw std::runtime_error(*writeError);
  // Copied here because the next line moves t away.
  writes.push_back(t);
  text = std::move(t);
  co_return;
}

}  // namespace vx::test
