// SPDX-License-Identifier: GPL-3.0-or-later
// The identifier input formatter (VxIdInputFormatter): every edit of the ID
// field passes through it. It keeps the ASCII digits only, at most nine of
// them, grouped in threes from the left joined by single spaces. The caret is
// counted in digits, not characters, so that it stays after the digit the
// person just typed (and before the one they just erased) however the groups
// move. It does not check the check digit. Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vx {

class VxIdInputFormatter {
 public:
  static constexpr std::size_t kMaxDigits = 9;

  struct Edit {
    std::string text;
    // Caret position in characters (all ASCII).
    int caret = 0;
  };
  // The formatted form of a whole text, the caret at its end.
  static Edit format(std::string_view edited);
  // `typed` inserted at character `pos` of the shown text `shown`: its digits
  // go in at that place (as many as fit), the caret right after them.
  static Edit insert(std::string_view shown, int pos, std::string_view typed);
  // Characters [start, end) of `shown` erased while the caret stood at
  // `caret`. A range holding only a group space erases the digit the key
  // pointed at: the one before it for Backspace (caret at the range's end),
  // the one after it for Delete (caret at its start); with the caret
  // elsewhere nothing is erased.
  static Edit erase(std::string_view shown, int start, int end, int caret);
};

}  // namespace vx
