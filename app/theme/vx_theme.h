// SPDX-License-Identifier: GPL-3.0-or-later
// VxTheme: one complete theme of the visual language (light or dark) and the
// GTK style sheet generated from it: a @define-color per colour of the
// VxColors table (semantic roles resolved for the theme's brightness), one
// class per type role, and the component rules (cards, buttons, inputs,
// switches, badges, dialogs, sheets, snacks, tooltips...). Both themes come
// from the same builder, so light and dark differ only by their palette and
// the few brightness-dependent rules. Immutable value; main thread for
// apply(), any thread otherwise.
#pragma once

#include <string>

#include "app/theme/vx_colors.h"

namespace vx {

class VxTheme {
 public:
  static VxTheme light();
  static VxTheme dark();
  // The builder both come from; also used with an interpolated palette while
  // the theme switch animates.
  VxTheme(bool dark, const VxSemantic& semantic) : dark_(dark), semantic_(semantic) {}

  bool isDark() const { return dark_; }
  const VxSemantic& semantic() const { return semantic_; }

  // The GTK CSS of this theme.
  std::string css() const;

  // Resolves the settings' theme mode: "light" -> false, "dark" -> true, any
  // other value follows the desktop's brightness.
  static bool resolveDark(const std::string& themeMode, bool systemDark);

 private:
  bool dark_;
  VxSemantic semantic_;
};

}  // namespace vx
