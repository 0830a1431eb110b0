// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_hoverable.h"

namespace vx {

VxHoverable::VxHoverable(Gtk::Widget& content) {
  // A visible window so that the tint paints behind the row's content.
  set_visible_window(true);
  // Keeps the event window below the content, so child widgets with their own windows still get
  // their clicks.
  set_above_child(false);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  get_style_context()->add_class("vx-hoverable");
  add(content);
  content.show();
}

void VxHoverable::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  if (hovered_) {
    get_style_context()->add_class("vx-hover-tint");
  } else {
    get_style_context()->remove_class("vx-hover-tint");
  }
}

// An inferior crossing means the pointer moved between this window and a child window, so it is
// still over the row; reacting would make the tint flicker. Returning false lets other handlers
// see the event.
bool VxHoverable::on_enter_notify_event(GdkEventCrossing* event) {
  if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(true);
  return false;
}

bool VxHoverable::on_leave_notify_event(GdkEventCrossing* event) {
  if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(false);
  return false;
}

}  // namespace vx
