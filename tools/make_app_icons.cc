// SPDX-License-Identifier: GPL-3.0-or-later
// make-app-icons: draws the application icon "vexel" for the hicolor icon
// theme, once; the images are committed under data/icons and the install
// only copies them. Run it again after changing the product mark:
//   build/bin/make-app-icons data/icons/hicolor
// It writes SIZExSIZE/apps/vexel.png for the usual sizes and
// scalable/apps/vexel.svg, all painted by the mark's own painter. Below 32 px
// the pointer arrow is left out: it would be a smudge at that size.
#include <cairo-svg.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glib.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/ui/common/vx_splash_painter.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr double kScalableSize = 128;  // user units of the SVG canvas

// The mark fills 64 of 72 units: a margin keeps it the size of other icons.
void paintIcon(const Cairo::RefPtr<Cairo::Context>& cr, double size, bool pointer) {
  const double margin = size * 4.0 / 72.0;
  cr->translate(margin, margin);
  auto frame = vx::VxSplashPainter::frameAt(1.0, true);
  if (!pointer) frame.pointer = 0;
  vx::VxSplashPainter::paint(cr, size - 2 * margin, frame);
}

std::string folder(const std::string& root, const std::string& sizeName) {
  std::string dir = root + "/" + sizeName + "/apps";
  if (g_mkdir_with_parents(dir.c_str(), 0755) != 0) throw std::runtime_error("cannot create " + dir);
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ICON_THEME_FOLDER (e.g. data/icons/hicolor)\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  try {
    for (int size : kSizes) {
      auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
      auto cr = Cairo::Context::create(surface);
      paintIcon(cr, size, size >= 32);
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      surface->write_to_png(folder(root, name) + "/vexel.png");
    }
    {
      auto surface = Cairo::SvgSurface::create(folder(root, "scalable") + "/vexel.svg", kScalableSize, kScalableSize);
      cairo_svg_surface_set_document_unit(surface->cobj(), CAIRO_SVG_UNIT_PX);
      auto cr = Cairo::Context::create(surface);
      paintIcon(cr, kScalableSize, true);
      cr.clear();
      surface->finish();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-app-icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
