// SPDX-License-Identifier: GPL-3.0-or-later
// readQrCode: what a camera would read from a drawn widget: the widget is
// drawn into an image, turned to grey levels and scanned with zbar; the
// texts of the QR codes found, in zbar's order. Header-only; the tests that
// use it link zbar. Main thread only.
#pragma once

#include <gtkmm/widget.h>
#include <zbar.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstring>
#include <string>
#include <vector>

namespace vx::test {

inline std::vector<std::string> readQrCode(Gtk::Widget& widget) {
  using namespace zbar;  // its C interface, declared in that namespace for C++
  const int w = widget.get_allocated_width();
  const int h = widget.get_allocated_height();
  if (w <= 1 || h <= 1) return {};
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
  auto cr = Cairo::Context::create(surface);
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  // Grey levels, one byte a pixel ("Y800").
  std::vector<unsigned char> grey(static_cast<std::size_t>(w) * h);
  const unsigned char* data = surface->get_data();
  const int stride = surface->get_stride();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = data + y * stride + x * 4;  // B, G, R, unused
      grey[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
    }
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
  zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  std::vector<std::string> found;
  if (zbar_scan_image(scanner, image) > 0) {
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
      found.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
    }
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return found;
}

}  // namespace vx::test
