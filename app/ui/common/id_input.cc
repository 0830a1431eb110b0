// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/id_input.h"

#include "protocol/vx_ids.h"

namespace vx {

VxIdInputFormatter::Edit VxIdInputFormatter::format(std::string_view edited) {
  std::string digits = VxIds::normalize(edited);
  if (digits.size() > kMaxDigits) digits.resize(kMaxDigits);
  Edit out;
  out.text = VxIds::format(digits);
  out.caret = static_cast<int>(out.text.size());
  return out;
}

}  // namespace vx
