// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_glass.h"

#include <cmath>

#include "app/theme/vx_theme_manager.h"
#include "app/ui/common/cairo_shapes.h"

namespace vx {

VxGlass::VxGlass(Gtk::Widget& content, double radius) : radius_(radius) {
  get_style_context()->add_class("vx-glass-panel");
  pack_start(content, true, true);
  content.show();
}

bool VxGlass::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // Limits the radius to half the shorter side: a 200 by 40 panel with radius 24 uses 20.
  const double r = std::min(radius_, std::min(w, h) / 2);
  const bool dark = VxThemeManager::currentIsDark();
  roundRectPath(cr, 0, 0, w, h, r);
  if (dark) {
    cr->set_source_rgba(0x13 / 255.0, 0x1E / 255.0, 0x33 / 255.0, 0.7);
  } else {
    cr->set_source_rgba(1, 1, 1, 0.7);
  }
  cr->fill();
  // The saved state confines the clip to the children; without the restore it would also cut the
  // border.
  cr->save();
  roundRectPath(cr, 0, 0, w, h, r);
  cr->clip();
  Gtk::Box::on_draw(cr);
  cr->restore();
  // A 1-unit line is centred on its path, so the half-unit inset keeps it within the panel, and
  // the radius shrinks equally to stay concentric.
  roundRectPath(cr, 0.5, 0.5, w - 1, h - 1, std::max(0.0, r - 0.5));
  cr->set_source_rgba(1, 1, 1, 0.35);
  cr->set_line_width(1);
  cr->stroke();
  return false;
}

}  // namespace vx
