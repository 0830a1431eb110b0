// SPDX-License-Identifier: GPL-3.0-or-later
// VxAnimatedBin: a one-child container that paints its child scaled about
// its centre and shifted vertically (GTK 3 widgets cannot be transformed, so
// the transform is applied to the painting only; input keeps the untransformed
// geometry, which the small scales of the visual language make invisible).
// Opacity uses the widget's own opacity. The building block of press
// feedback, pop-in, dialogs and the page switcher. Main thread only.
#pragma once

#include <gtkmm/box.h>

namespace vx {

class VxAnimatedBin : public Gtk::Box {
 public:
  VxAnimatedBin();
  explicit VxAnimatedBin(Gtk::Widget& child);

  // Replaces the child (nullptr: none); the child is not owned.
  void setChild(Gtk::Widget* child);
  Gtk::Widget* child() const { return child_; }

  void setScale(double scale);
  double scale() const { return scale_; }
  // Vertical shift in logical pixels, positive downwards.
  void setTranslateY(double dy);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Gtk::Widget* child_ = nullptr;
  double scale_ = 1.0;
  double dy_ = 0.0;
};

}  // namespace vx
