// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/qr_code_view.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/theme/vx_colors.h"
#include "app/ui/common/cairo_shapes.h"

namespace vx {

namespace {

struct QrDeleter {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

QrCodeView::QrCodeView(std::string text, int size) : text_(std::move(text)), size_(size) {
  set_name("vx-qr-code");
  set_size_request(size + 2 * kMargin, size + 2 * kMargin);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  // Version 0 lets libqrencode pick the smallest symbol that fits the text.
  std::unique_ptr<QRcode, QrDeleter> code(QRcode_encodeString8bit(text_.c_str(), 0, QR_ECLEVEL_M));
  if (!code) return;
  width_ = code->width;
  dark_.resize(static_cast<std::size_t>(width_ * width_));
  // Bit 0 of each byte is the module's colour; the other bits describe its role.
  for (std::size_t i = 0; i < dark_.size(); ++i) dark_[i] = (code->data[i] & 1) != 0;
}

bool QrCodeView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const double box = size_ + 2 * kMargin;
  const double x0 = std::floor((w - box) / 2);
  const double y0 = std::floor((h - box) / 2);
  cr->set_source_rgb(1, 1, 1);
  roundRectPath(cr, x0, y0, box, box, kRadius);
  cr->fill();
  if (width_ == 0) return true;

  // Integer division keeps modules whole: size 180 with 33 modules gives 5 pixels each, 165 in
  // all, and a left and top offset of (180 - 165) / 2 = 7.
  const int module = std::max(1, size_ / width_);
  const int drawn = module * width_;
  const double left = x0 + kMargin + (size_ - drawn) / 2;
  const double top = y0 + kMargin + (size_ - drawn) / 2;
  const VxColor navy = VxColors::navy;
  cr->set_source_rgb(navy.r, navy.g, navy.b);
  cr->set_antialias(Cairo::ANTIALIAS_NONE);
  for (int y = 0; y < width_; ++y) {
    // One rectangle per run of dark modules in a row.
    int x = 0;
    // For dark, dark, light, dark this adds a rectangle 2 modules wide at x = 0 and one 1 wide at
    // x = 3.
    while (x < width_) {
      if (!dark(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < width_ && dark(end, y)) ++end;
      cr->rectangle(left + x * module, top + y * module, (end - x) * module, module);
      x = end;
    }
  }
  cr->fill();
  return true;
}

}  // namespace vx
