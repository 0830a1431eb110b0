// SPDX-License-Identifier: GPL-3.0-or-later
// VxMark: the product mark, finished, in a square of the given size. Main
// thread only.
#pragma once

#include <gtkmm/drawingarea.h>

namespace vx {

class VxMark : public Gtk::DrawingArea {
 public:
  explicit VxMark(double size);

  double size() const { return size_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double size_;
};

}  // namespace vx
