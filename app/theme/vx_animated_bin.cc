// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme/vx_animated_bin.h"

namespace vx {

// Paints its one child through a scale and a vertical shift while GTK's layout stays untouched.
// The setters only store a changed value and queue a redraw, and on_draw applies both at the next
// paint.
VxAnimatedBin::VxAnimatedBin() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

VxAnimatedBin::VxAnimatedBin(Gtk::Widget& child) : VxAnimatedBin() { setChild(&child); }

void VxAnimatedBin::setChild(Gtk::Widget* child) {
  if (child_) remove(*child_);
  child_ = child;
  if (child_) {
    pack_start(*child_, true, true);
    child_->show();
  }
}

void VxAnimatedBin::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  queue_draw();
}

void VxAnimatedBin::setTranslateY(double dy) {
  if (dy == dy_) return;
  dy_ = dy;
  queue_draw();
}

bool VxAnimatedBin::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (scale_ == 1.0 && dy_ == 0.0) return Gtk::Box::on_draw(cr);
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  cr->save();
  // The origin moves to the centre and back, so scaling keeps the centre fixed: at width 200 and
  // scale 0.96 the left edge is painted at 100 - 96 = 4.
  cr->translate(w / 2, h / 2 + dy_);
  cr->scale(scale_, scale_);
  cr->translate(-w / 2, -h / 2);
  Gtk::Box::on_draw(cr);
  cr->restore();
  return false;
}

}  // namespace vx
