// SPDX-License-Identifier: GPL-3.0-or-later
// VxTypography: the type scale of the visual language. Text uses "Inter";
// headings, titles, identifiers and passwords use "Sora". Each role becomes a
// CSS class ("vx-title-medium") in the generated theme. Constant data; any
// thread.
#pragma once

#include <string_view>
#include <vector>

namespace vx {

class VxTypography {
 public:
  static constexpr std::string_view kTextFamily = "Inter";
  static constexpr std::string_view kHeadingFamily = "Sora";

  struct Role {
    std::string_view cssClass;  // "vx-display-large"
    std::string_view family;
    double size;           // logical pixels
    int weight;            // 400 regular, 500 medium, 600 semibold, 700 bold
    double letterSpacing;  // logical pixels, 0 for none
    double lineHeight;     // multiple of the size, 0 for the font's own
    bool muted;            // drawn in textMuted instead of text
  };
  static const std::vector<Role>& scale();
  // A role by CSS class; nullptr when unknown.
  static const Role* role(std::string_view cssClass);
};

}  // namespace vx
