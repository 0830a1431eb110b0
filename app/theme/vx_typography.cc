// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_typography.h"

namespace vx {

// The table is built on the first call and lives until the program ends, so pointers from role()
// stay valid. Letter spacing is stored in pixels, not as a ratio: size 40 at -2 % gives -0.8.
const std::vector<VxTypography::Role>& VxTypography::scale() {
  // Headings: line height 1.15 and letter spacing of -2 % of the size.
  static const std::vector<Role> roles = {
      {"vx-display-large", kHeadingFamily, 40, 700, -0.8, 1.15, false},
      {"vx-display-medium", kHeadingFamily, 32, 700, -0.64, 1.15, false},
      {"vx-display-small", kHeadingFamily, 26, 600, -0.52, 1.15, false},
      {"vx-headline-small", kHeadingFamily, 20, 600, -0.4, 1.15, false},
      {"vx-title-large", kHeadingFamily, 17, 600, -0.34, 1.15, false},
      {"vx-title-medium", kHeadingFamily, 15, 600, -0.3, 1.15, false},
      {"vx-title-small", kHeadingFamily, 13, 600, -0.26, 1.15, false},
      {"vx-body-large", kTextFamily, 15, 400, 0, 1.5, false},
      {"vx-body-medium", kTextFamily, 14, 400, 0, 1.5, false},
      {"vx-body-small", kTextFamily, 12, 400, 0, 1.4, true},
      {"vx-label-large", kTextFamily, 14, 600, 0, 0, false},
      {"vx-label-small", kTextFamily, 12, 500, 0, 0, true},
  };
  return roles;
}

const VxTypography::Role* VxTypography::role(std::string_view cssClass) {
  // A linear scan with exact, case-sensitive comparison is enough for twelve entries.
  for (const auto& r : scale()) {
    if (r.cssClass == cssClass) return &r;
  }
  return nullptr;
}

}  // namespace vx
