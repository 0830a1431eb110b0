// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/floating_strip_item.h"

#include <algorithm>

#include "app/theme/vx_theme_manager.h"
#include "app/ui/common/cairo_shapes.h"

namespace vx {

namespace {
// Paints one strip button entirely with cairo and hands its clicks to the callback given at
// construction. The flags stored by the constructor choose the colours and marks in on_draw, which
// works in layers: fill, icon, live dot, badge pill, each over the ones before. The class has no
// setters, so a changed state takes a new button. Colours are 0xRRGGBB numbers that rgb splits
// into cairo's 0 to 1 channels: 0xD14343 becomes 209/255, 67/255, 67/255.
void rgb(const Cairo::RefPtr<Cairo::Context>& cr, unsigned c, double a = 1) {
  cr->set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a);
}
}  // namespace

FloatingStripItem::FloatingStripItem(VxIconKind icon, const std::string& label, bool active, bool danger, bool live,
                                     std::int64_t badge, std::function<void()> onTap)
    : icon_(icon), active_(active), danger_(danger), live_(live), badge_(badge) {
  set_size_request(kSize, kSize);
  set_relief(Gtk::RELIEF_NONE);
  set_focus_on_click(false);
  set_tooltip_text(label);
  get_style_context()->add_class("vx-strip-item");
  get_accessible()->set_name(label);
  signal_clicked().connect(onTap);
}

// A count of zero or less gives no text; 150 gives "99".
std::string FloatingStripItem::badgeText() const {
  return badge_ > 0 ? std::to_string(std::min<std::int64_t>(badge_, 99)) : std::string();
}

bool FloatingStripItem::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const bool dark = VxThemeManager::currentIsDark();
  // Danger wins when both flags are set, and the hover tint shows only on a button with neither.
  if (danger_ || active_) {
    roundRectPath(cr, 0, 0, w, h, 14);
    rgb(cr, danger_ ? 0xD14343 : 0x0B57D0);
    cr->fill();
  } else if (get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) {
    roundRectPath(cr, 0, 0, w, h, 14);
    rgb(cr, dark ? 0xFFFFFF : 0x0A2A5E, 0.08);
    cr->fill();
  }
  if (danger_ || active_) {
    rgb(cr, 0xFFFFFF);
  } else {
    rgb(cr, dark ? 0xE6ECF8 : 0x0A2A5E);
  }
  cr->save();
  // Centres the 20 px icon: at a width of 38 it starts at 9. The restore below returns to widget
  // coordinates, which the dot and the pill count on.
  cr->translate((w - 20) / 2, (h - 20) / 2);
  VxIcon::paint(cr, icon_, 20);
  cr->restore();
  if (live_) {
    cr->arc(w - 6 - 4, 6 + 4, 4, 0, 2 * M_PI);
    rgb(cr, 0xD14343);
    // The circle has to stay as the current path, or the stroke for the white ring would have
    // nothing to draw.
    cr->fill_preserve();
    rgb(cr, 0xFFFFFF);
    cr->set_line_width(1.5);
    cr->stroke();
  }
  if (badge_ > 0) {
    const std::string text = badgeText();
    cr->select_font_face("Inter", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_BOLD);
    cr->set_font_size(9.5);
    Cairo::TextExtents ext;
    cr->get_text_extents(text, ext);
    // The minimum of 16 equals the pill's height, so a single digit sits in a circle; an advance
    // of 11 gives a pill of 19.
    const double pw = std::max(16.0, ext.x_advance + 8);
    roundRectPath(cr, w - 2 - pw, 2, pw, 16, 8);
    rgb(cr, 0xD14343);
    cr->fill();
    rgb(cr, 0xFFFFFF);
    cr->move_to(w - 2 - pw + (pw - ext.x_advance) / 2, 2 + 8 + 3.5);
    cr->show_text(text);
  }
  return true;
}

}  // namespace vx
