// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_qr_code.h"

#include <qrencode.h>

#include <cmath>
#include <memory>

#include "app/theme/vx_colors.h"

namespace vx {

// Encodes the text once, in the constructor, and paints the stored modules on each draw. The
// modules lie row by row in dark_, width_ to a row. If encoding fails, width_ stays 0 and drawing
// stops after the white square.
VxQrCode::VxQrCode(std::string text, int size) : text_(std::move(text)), size_(size) {
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("vx-qr-code");
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(text_.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code) return;
  width_ = code->width;
  dark_.resize(static_cast<std::size_t>(width_) * width_);
  // libqrencode packs several flags into each byte; the lowest bit says whether the module is
  // dark.
  for (int i = 0; i < width_ * width_; ++i) dark_[i] = (code->data[i] & 1) != 0;
}

bool VxQrCode::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double side = std::min(get_allocated_width(), get_allocated_height());
  cr->translate((get_allocated_width() - side) / 2.0, (get_allocated_height() - side) / 2.0);
  cr->set_source_rgb(1, 1, 1);
  cr->rectangle(0, 0, side, side);
  cr->fill();
  if (width_ == 0) return true;
  // Whole device pixels per module keep the edges sharp for scanners.
  const int total = width_ + 2 * kQuietModules;
  // With side 180 and 29 modules, total is 37 and 180 / 37 floors to 4, so the code is 116 wide;
  // origin is then 32, more than the 16 of the quiet zone.
  const double module = std::max(1.0, std::floor(side / total));
  const double origin = std::floor((side - module * width_) / 2.0);
  const VxColor navy = VxColors::navy;
  cr->set_source_rgb(navy.r, navy.g, navy.b);
  for (int y = 0; y < width_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (dark_[static_cast<std::size_t>(y) * width_ + x])
        cr->rectangle(origin + x * module, origin + y * module, module, module);
    }
  }
  cr->fill();
  return true;
}

}  // namespace vx
