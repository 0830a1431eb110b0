// SPDX-License-Identifier: GPL-3.0-or-later
// Style rules of a group of screens, installed once on the default screen
// above the generated theme (so that their more specific rules win). They
// name only the theme's colours (@vx_surface, ...), so a theme switch
// restyles them too. Main thread only.
#pragma once

namespace vx {

// Installs `css` on the default screen unless `installed` is already set;
// sets it once done. Does nothing without a screen.
void installVxStyleRules(const char* css, bool& installed);

}  // namespace vx
