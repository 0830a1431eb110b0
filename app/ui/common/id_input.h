// SPDX-License-Identifier: GPL-3.0-or-later
// The identifier input formatter (VxIdInputFormatter): every edit of the ID
// field passes through it. It keeps the ASCII digits only, at most nine of
// them, groups them in threes from the left joined by single spaces, and puts
// the caret at the end. It does not check the check digit. Stateless; any
// thread.
#pragma once

#include <string>
#include <string_view>

namespace vx {

class VxIdInputFormatter {
 public:
  static constexpr std::size_t kMaxDigits = 9;

  struct Edit {
    std::string text;
    // Caret position in characters (all ASCII): always the end of text.
    int caret = 0;
  };
  // The formatted form of an edited text.
  static Edit format(std::string_view edited);
};

}  // namespace vx
