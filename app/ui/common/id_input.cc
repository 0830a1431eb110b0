// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/id_input.h"

#include <algorithm>

#include "protocol/vx_ids.h"

namespace vx {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of digits among the first `pos` characters of `text`.
std::size_t digitsBefore(std::string_view text, int pos) {
  const auto end = static_cast<std::size_t>(std::clamp(pos, 0, static_cast<int>(text.size())));
  return static_cast<std::size_t>(std::count_if(text.begin(), text.begin() + end, isDigit));
}

// The edit showing `digits` with the caret right after its first `n` digits.
VxIdInputFormatter::Edit shown(std::string digits, std::size_t n) {
  if (digits.size() > VxIdInputFormatter::kMaxDigits) digits.resize(VxIdInputFormatter::kMaxDigits);
  n = std::min(n, digits.size());
  VxIdInputFormatter::Edit out;
  out.text = VxIds::format(digits);
  // Each full group before the caret's group adds one space.
  out.caret = static_cast<int>(n + (n == 0 ? 0 : (n - 1) / 3));
  return out;
}

}  // namespace

VxIdInputFormatter::Edit VxIdInputFormatter::format(std::string_view edited) {
  std::string digits = VxIds::normalize(edited);
  const std::size_t n = digits.size();
  return shown(std::move(digits), n);
}

VxIdInputFormatter::Edit VxIdInputFormatter::insert(std::string_view shown_, int pos, std::string_view typed) {
  std::string digits = VxIds::normalize(shown_);
  const std::size_t at = digitsBefore(shown_, pos);
  std::string added = VxIds::normalize(typed);
  const std::size_t room = digits.size() < kMaxDigits ? kMaxDigits - digits.size() : 0;
  if (added.size() > room) added.resize(room);
  digits.insert(at, added);
  return shown(std::move(digits), at + added.size());
}

VxIdInputFormatter::Edit VxIdInputFormatter::erase(std::string_view shown_, int start, int end, int caret) {
  std::string digits = VxIds::normalize(shown_);
  if (end < start) std::swap(start, end);
  std::size_t from = digitsBefore(shown_, start);
  std::size_t to = digitsBefore(shown_, end);
  if (from == to && end > start) {
    if (caret == end && from > 0) {
      --from;  // Backspace over a group space
    } else if (caret == start && to < digits.size()) {
      ++to;  // Delete over a group space
    }
  }
  digits.erase(from, to - from);
  return shown(std::move(digits), from);
}

}  // namespace vx
