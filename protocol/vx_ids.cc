// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/vx_ids.h"

#include <stdexcept>

#include "base/random_source.h"
#include "protocol/native_identity.h"

namespace vx {

namespace {
// Cleans, formats, checks and creates device IDs. format and isValid first reduce their input with
// normalize, so both accept spaces and dashes. generate and the built-in check share checkDigit,
// so a change there alters which existing IDs pass as well as which new ones are made.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string VxIds::normalize(std::string_view text) {
  std::string out;
  for (char c : text)
    if (isDigit(c)) out.push_back(c);
  return out;
}

std::string VxIds::format(std::string_view text) {
  const std::string digits = normalize(text);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); i += 3) {
    if (i > 0) out.push_back(' ');
    // append stops at the end of the string, so a shorter last group needs no special case.
    out.append(digits, i, 3);
  }
  return out;
}

int VxIds::checkDigit(std::string_view eightDigits) {
  if (eightDigits.size() != kLength - 1) throw std::invalid_argument("check digit needs eight digits");
  int sum = 0;
  for (std::size_t i = 0; i < eightDigits.size(); ++i) {
    const char c = eightDigits[i];
    if (!isDigit(c)) throw std::invalid_argument("check digit needs eight digits");
    int d = c - '0';
    // Luhn doubles every second digit counting from the right end of the
    // eight (d7, d5, d3, d1): those are the ones where the check digit
    // appended after them will sit an odd distance away.
    if ((7 - i) % 2 == 0) {
      d *= 2;
      // Subtracting 9 adds the two digits of the product: 7 doubles to 14, which counts as 5, the
      // same as 1 + 4.
      if (d > 9) d -= 9;
    }
    sum += d;
  }
  // For "12345678" the sum is 38, so the digit is 2. The outer remainder matters when the sum is a
  // multiple of 10: it turns 10 into 0.
  return (10 - sum % 10) % 10;
}

bool VxIds::isValid(std::string_view text) { return isValid(text, NativeIdentity::current()); }

bool VxIds::isValid(std::string_view text, NativeIdentity* native) {
  const std::string id = normalize(text);
  if (id.size() != kLength || id[0] == '0') return false;
  if (native) {
    // An answer of false is final too; only when the validator gives no answer does the built-in
    // rule decide.
    if (auto answer = native->validateVxId(id)) return *answer;
  }
  return id[kLength - 1] - '0' == checkDigit(std::string_view(id).substr(0, kLength - 1));
}

std::string VxIds::generate() { return generate(RandomSource::secure()); }

std::string VxIds::generate(RandomSource& random) {
  std::string id;
  // uniformBelow(9) yields 0 to 8, which makes the first digit '1' to '9'.
  id.push_back(static_cast<char>('1' + random.uniformBelow(9)));
  for (std::size_t i = 1; i < kLength - 1; ++i) id.push_back(static_cast<char>('0' + random.uniformBelow(10)));
  // id holds exactly eight digits here, as checkDigit demands, so this must follow the loop.
  id.push_back(static_cast<char>('0' + checkDigit(id)));
  return id;
}

}  // namespace vx
