// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_icon.h"

#include "app/ui/common/cairo_shapes.h"

#include <cmath>

namespace vx {

namespace {

using Cr = Cairo::RefPtr<Cairo::Context>;

void line(const Cr& cr, double x1, double y1, double x2, double y2) { segmentPath(cr, x1, y1, x2, y2); }

// Draws a diagonal shaft and a head of two 9-unit arms that meet at the shaft's tip: (18, 6) for
// up-right, (6, 18) for down-left.
void arrow(const Cr& cr, bool upRight) {
  if (upRight) {
    line(cr, 6, 18, 18, 6);
    cr->move_to(9, 6);
    cr->line_to(18, 6);
    cr->line_to(18, 15);
  } else {
    line(cr, 18, 6, 6, 18);
    cr->move_to(6, 9);
    cr->line_to(6, 18);
    cr->line_to(15, 18);
  }
}

}  // namespace

VxIcon::VxIcon(VxIconKind kind, int size) : kind_(kind), size_(size) {
  // This is only a minimum; the centred alignment below keeps a larger parent from stretching the
  // widget.
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("vx-icon");
}

void VxIcon::setKind(VxIconKind kind) {
  // An unchanged kind needs no redraw. A new one keeps the size, so a redraw is enough and no new
  // layout is requested.
  if (kind == kind_) return;
  kind_ = kind;
  queue_draw();
}

bool VxIcon::on_draw(const Cr& cr) {
  // Reading the colour for the current state flags lets CSS rules for states such as disabled or
  // hover tint the icon.
  const auto colour = get_style_context()->get_color(get_state_flags());
  cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // Centres the icon in its allocation: a 36-unit icon in a width of 50 moves right by 7.
  cr->translate((w - size_) / 2.0, (h - size_) / 2.0);
  paint(cr, kind_, size_);
  return true;
}

void VxIcon::paint(const Cr& cr, VxIconKind kind, double size) {
  cr->save();
  cr->scale(size / 24.0, size / 24.0);
  cr->set_line_width(1.8);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  bool fill = false;
  switch (kind) {
    case VxIconKind::home:
      cr->move_to(3, 11);
      cr->line_to(12, 3.5);
      cr->line_to(21, 11);
      cr->move_to(5.5, 9.5);
      cr->line_to(5.5, 20);
      cr->line_to(18.5, 20);
      cr->line_to(18.5, 9.5);
      cr->move_to(10, 20);
      cr->line_to(10, 14);
      cr->line_to(14, 14);
      cr->line_to(14, 20);
      break;
    case VxIconKind::book:
      cr->move_to(12, 6);
      cr->curve_to(9, 4, 6, 4, 3, 5);
      cr->line_to(3, 19);
      cr->curve_to(6, 18, 9, 18, 12, 20);
      cr->curve_to(15, 18, 18, 18, 21, 19);
      cr->line_to(21, 5);
      cr->curve_to(18, 4, 15, 4, 12, 6);
      line(cr, 12, 6, 12, 20);
      break;
    case VxIconKind::clock:
      cr->arc(12, 12, 9, 0, 2 * M_PI);
      cr->move_to(12, 7);
      cr->line_to(12, 12);
      cr->line_to(15.5, 14);
      break;
    case VxIconKind::gear:
      for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        line(cr, 12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
      }
      cr->begin_new_sub_path();
      cr->arc(12, 12, 7, 0, 2 * M_PI);
      cr->begin_new_sub_path();
      cr->arc(12, 12, 3, 0, 2 * M_PI);
      break;
    case VxIconKind::monitor:
    case VxIconKind::desktop:
      roundRectPath(cr, 3, 4, 18, 12, 2);
      line(cr, 12, 16, 12, 20);
      line(cr, 8, 20, 16, 20);
      break;
    case VxIconKind::computer:
      roundRectPath(cr, 5, 5, 14, 10, 1.5);
      line(cr, 2.5, 19, 21.5, 19);
      line(cr, 4, 15.5, 2.5, 19);
      line(cr, 20, 15.5, 21.5, 19);
      break;
    case VxIconKind::arrowDownLeft:
      arrow(cr, false);
      break;
    case VxIconKind::arrowUpRight:
      arrow(cr, true);
      break;
    case VxIconKind::check:
      cr->move_to(5, 12.5);
      cr->line_to(10, 17.5);
      cr->line_to(19, 7);
      break;
    case VxIconKind::copy:
      roundRectPath(cr, 8, 8, 12, 12, 2);
      cr->move_to(16, 5);
      cr->line_to(16, 4);
      cr->line_to(4, 4);
      cr->line_to(4, 16);
      cr->line_to(5, 16);
      break;
    case VxIconKind::apple:
      cr->move_to(12, 8);
      cr->curve_to(9, 6, 4, 7, 4.5, 12.5);
      cr->curve_to(5, 17, 8, 21, 10.5, 20);
      cr->curve_to(11.5, 19.5, 12.5, 19.5, 13.5, 20);
      cr->curve_to(16, 21, 19, 17, 19.5, 14.5);
      cr->curve_to(17, 13.5, 16.5, 9.5, 19, 8.5);
      cr->curve_to(17, 6.5, 14, 6.5, 12, 8);
      cr->close_path();
      cr->move_to(12, 7);
      cr->curve_to(12, 5, 13, 3.5, 15, 3);
      fill = false;
      break;
    case VxIconKind::android:
      cr->move_to(5, 16);
      cr->line_to(5, 11);
      cr->curve_to(5, 4, 19, 4, 19, 11);
      cr->line_to(19, 16);
      cr->close_path();
      line(cr, 8, 5, 6.5, 3);
      line(cr, 16, 5, 17.5, 3);
      cr->move_to(9.6, 10);
      cr->arc(9, 10, 0.6, 0, 2 * M_PI);
      cr->move_to(15.6, 10);
      cr->arc(15, 10, 0.6, 0, 2 * M_PI);
      break;
    case VxIconKind::globe:
      cr->arc(12, 12, 9, 0, 2 * M_PI);
      line(cr, 3, 12, 21, 12);
      cr->move_to(12, 3);
      cr->curve_to(7, 8, 7, 16, 12, 21);
      cr->move_to(12, 3);
      cr->curve_to(17, 8, 17, 16, 12, 21);
      break;
    case VxIconKind::plus:
      line(cr, 12, 5, 12, 19);
      line(cr, 5, 12, 19, 12);
      break;
    case VxIconKind::close:
      line(cr, 6, 6, 18, 18);
      line(cr, 18, 6, 6, 18);
      break;
    case VxIconKind::search:
      cr->arc(10.5, 10.5, 6.5, 0, 2 * M_PI);
      line(cr, 15.2, 15.2, 20, 20);
      break;
    case VxIconKind::edit:
      // A pencil: body, tip and the line where the eraser begins.
      cr->move_to(4, 20);
      cr->line_to(5, 15.5);
      cr->line_to(15.5, 5);
      cr->line_to(19, 8.5);
      cr->line_to(8.5, 19);
      cr->close_path();
      line(cr, 13, 7.5, 16.5, 11);
      break;
    case VxIconKind::google:
      // A "G": an open ring and its bar.
      cr->arc(12, 12, 8, 0, 7 * M_PI / 4);
      cr->move_to(20, 12);
      cr->line_to(12.5, 12);
      break;
    default:
      fill = sessionPath(cr, kind);
      break;
  }
  if (fill) {
    cr->fill();
  } else {
    cr->stroke();
  }
  cr->restore();
}

}  // namespace vx
