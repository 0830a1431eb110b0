// SPDX-License-Identifier: GPL-3.0-or-later
// VxGlass: the frosted panel of the floating session control: content
// clipped to a corner radius over a surface-like tint at 70 % (#131E33 in
// dark mode, white in light mode) and a 1-unit white border at 35 %. GTK 3
// cannot blur what lies behind a widget nor paint a shadow outside a
// top-level without a compositor, so the tint alone stands for the frosted
// background. Main thread only.
#pragma once

#include <gtkmm/box.h>

namespace vx {

class VxGlass : public Gtk::Box {
 public:
  VxGlass(Gtk::Widget& content, double radius);

  double radius() const { return radius_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double radius_;
};

}  // namespace vx
