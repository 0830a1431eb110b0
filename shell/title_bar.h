// SPDX-License-Identifier: GPL-3.0-or-later
// The title-bar rule of the main window: a header bar (with its own close
// button) under GNOME Shell and on displays that are not X11; elsewhere the
// window manager's own decorations and title.
#pragma once

// window_manager_name is what the X11 screen reports (may be null).
bool UseHeaderBar(bool is_x11_screen, const char* window_manager_name);
