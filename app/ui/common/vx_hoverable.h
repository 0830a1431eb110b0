// SPDX-License-Identifier: GPL-3.0-or-later
// VxHoverable: hover tint for list rows: while the pointer is over it, the
// background becomes the selection colour at 55 % opacity, faded over
// 120 ms (a CSS transition, which GTK skips when animations are disabled);
// no rounding. Main thread only.
#pragma once

#include <gtkmm/eventbox.h>

namespace vx {

class VxHoverable : public Gtk::EventBox {
 public:
  explicit VxHoverable(Gtk::Widget& content);

  bool hovered() const { return hovered_; }
  void setHovered(bool hovered);

 protected:
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;

 private:
  bool hovered_ = false;
};

}  // namespace vx
