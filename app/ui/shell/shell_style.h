// SPDX-License-Identifier: GPL-3.0-or-later
// ShellStyle: the style rules of the shell's own parts (sidebar, its items,
// footer, bottom bar, pages), installed once per screen next to the
// generated theme. They only name the theme's colours (@vx_surface, ...), so
// a theme switch restyles them too. Main thread only.
#pragma once

namespace vx {

class ShellStyle {
 public:
  // Installs the rules on the default screen; later calls do nothing.
  static void install();
};

}  // namespace vx
