// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/title_bar.h"

#include <cstring>

// The name must match exactly, including case; an X11 screen without a name gives false.
bool UseHeaderBar(bool is_x11_screen, const char* window_manager_name) {
  if (!is_x11_screen) return true;
  return window_manager_name != nullptr && std::strcmp(window_manager_name, "GNOME Shell") == 0;
}
