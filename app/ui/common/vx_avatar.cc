// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_avatar.h"

#include <pangomm/layout.h>

#include <cmath>

#include "app/theme/vx_colors.h"
#include "app/theme/vx_theme_manager.h"
#include "app/theme/vx_typography.h"

namespace vx {

VxAvatar::VxAvatar(std::string initials, int size) : initials_(std::move(initials)), size_(size) {
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("vx-avatar");
}

void VxAvatar::setInitials(std::string initials) {
  initials_ = std::move(initials);
  queue_draw();
}

bool VxAvatar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double s = size_;
  // Size 40 gives a corner radius of 12 and, further down, 16 pixel text.
  const double r = 0.3 * s;
  cr->begin_new_sub_path();
  // Cairo joins each arc to the previous one with a straight line, which forms the sides.
  cr->arc(s - r, r, r, -M_PI / 2, 0);
  cr->arc(s - r, s - r, r, 0, M_PI / 2);
  cr->arc(r, s - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  const VxColor fill = VxThemeManager::current().surfaceRaised;
  cr->set_source_rgba(fill.r, fill.g, fill.b, fill.a);
  cr->fill();

  auto layout = create_pango_layout(initials_);
  Pango::FontDescription font;
  font.set_family(std::string(VxTypography::kTextFamily));
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_absolute_size(0.4 * s * PANGO_SCALE);
  layout->set_font_description(font);
  int w = 0;
  int h = 0;
  layout->get_pixel_size(w, h);
  const VxColor blue = VxColors::brandBlue;
  cr->set_source_rgba(blue.r, blue.g, blue.b, 1);
  // Text wider than the square gets a negative offset and so overhangs both sides equally.
  cr->move_to((s - w) / 2, (s - h) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace vx
