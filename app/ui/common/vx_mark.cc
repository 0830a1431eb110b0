// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_mark.h"

#include <cmath>

#include "app/ui/common/vx_splash_painter.h"

namespace vx {

VxMark::VxMark(double size) : size_(size) {
  const int px = static_cast<int>(std::ceil(size));
  set_size_request(px, px);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("vx-mark");
}

bool VxMark::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->translate((get_allocated_width() - size_) / 2.0, (get_allocated_height() - size_) / 2.0);
  VxSplashPainter::paintFinal(cr, size_);
  return true;
}

}  // namespace vx
