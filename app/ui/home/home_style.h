// SPDX-License-Identifier: GPL-3.0-or-later
// HomeStyle: the style rules of the home cards, the connect sheet, the
// invitation and link dialogs, the request dialog and the hosted-session
// card, installed once per screen next to the generated theme. They only
// name the theme's colours, so a theme switch restyles them too. Main thread
// only.
#pragma once

namespace vx {

class HomeStyle {
 public:
  // Installs the rules on the default screen; later calls do nothing.
  static void install();
};

}  // namespace vx
