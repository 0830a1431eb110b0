// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/screenshot.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "shell/png_encode.h"
#include "shell/x_handles.h"

namespace vx::shell {

// Copies the monitor's rectangle from the root window into a pixbuf and hands it to EncodePng().
// The display type and the size are checked before anything is captured, and each failed step
// returns nothing.
std::optional<std::vector<std::uint8_t>> Screenshot(const Monitor& monitor) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  if (monitor.width < 1 || monitor.height < 1) return std::nullopt;
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  GObjectPtr<GdkPixbuf> image(gdk_pixbuf_get_from_window(root, monitor.x, monitor.y, monitor.width, monitor.height));
  if (!image) return std::nullopt;
  return EncodePng(image.get());
}

}  // namespace vx::shell
