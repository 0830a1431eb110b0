// SPDX-License-Identifier: GPL-3.0-or-later
// make-tray-icon: draws the tray icon, data/icons/hicolor/22x22@2/status/vexel-tray.png,
// once; the image is committed and the build only copies it. Run it again
// after changing the drawing:
//   build/bin/make-tray-icon data/icons/hicolor/22x22@2/status/vexel-tray.png
// The picture is the product mark without its pointer (too small to read at
// tray size): a brand-blue rounded tile with the white stem and wedge, 44 px
// square (22 logical pixels at double density). The tile keeps it readable on
// both light and dark panels.
#include <cairo.h>

#include <cstdio>
#include <numbers>

namespace {

constexpr int kSize = 44;

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  constexpr double q = std::numbers::pi / 2;
  cairo_arc(cr, x + w - r, y + r, r, -q, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, q);
  cairo_arc(cr, x + r, y + h - r, r, q, 2 * q);
  cairo_arc(cr, x + r, y + r, r, 2 * q, 3 * q);
  cairo_close_path(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  // The mark's 64-unit grid, with a 2-unit margin so the tile's edge is not
  // cut by the panel.
  const double scale = kSize / 68.0;
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, 2, 2);

  roundRect(cr, 0, 0, 64, 64, 16);
  cairo_set_source_rgb(cr, 0x0B / 255.0, 0x57 / 255.0, 0xD0 / 255.0);  // brand blue
  cairo_fill(cr);

  cairo_set_source_rgb(cr, 1, 1, 1);
  roundRect(cr, 18, 16, 8, 32, 2);  // stem
  cairo_fill(cr);
  cairo_move_to(cr, 26, 36);  // wedge
  cairo_line_to(cr, 38, 16);
  cairo_line_to(cr, 46, 16);
  cairo_line_to(cr, 30, 48);
  cairo_line_to(cr, 26, 48);
  cairo_close_path(cr);
  cairo_fill(cr);

  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", argv[1], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
