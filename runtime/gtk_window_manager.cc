// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/gtk_window_manager.h"

#include <algorithm>

namespace vx::rt {

GtkWindowManager::GtkWindowManager(GtkWindow* window) : window_(GObjectPtr<GtkWindow>::addRef(window)) {
  // Both handlers receive a raw this, which is why the destructor must disconnect them while the
  // window still lives.
  deleteHandler_ = g_signal_connect(window, "delete-event", G_CALLBACK(&GtkWindowManager::onDeleteEvent), this);
  destroyHandler_ = g_signal_connect(window, "destroy", G_CALLBACK(&GtkWindowManager::onDestroy), this);
}

GtkWindowManager::~GtkWindowManager() {
  // A destroyed widget has already dropped its handlers.
  if (!destroyed_) {
    g_signal_handler_disconnect(window_.get(), deleteHandler_);
    g_signal_handler_disconnect(window_.get(), destroyHandler_);
  }
}

gboolean GtkWindowManager::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWindowManager*>(data);
  if (!self->preventClose_) return FALSE;  // the toolkit closes the window
  self->closeListeners_.notify();
  // TRUE stops GTK's default handling, which would destroy the window; the listeners decide what
  // happens next.
  return TRUE;
}

void GtkWindowManager::onDestroy(GtkWidget*, gpointer data) { static_cast<GtkWindowManager*>(data)->destroyed_ = true; }

void GtkWindowManager::show(bool activate) {
  auto* w = live();
  if (!w) return;
  if (activate) {
    gtk_window_present(w);
    return;
  }
  // Mapped without taking the focus: the window manager is told not to
  // activate it, and the window is not raised.
  gboolean focusOnMap = gtk_window_get_focus_on_map(w);
  // The hint is read when the window is mapped, so it must be cleared before the show and restored
  // after it, leaving later shows unaffected.
  gtk_window_set_focus_on_map(w, FALSE);
  gtk_widget_show(GTK_WIDGET(w));
  gtk_window_set_focus_on_map(w, focusOnMap);
}

void GtkWindowManager::hide() {
  if (auto* w = live()) gtk_widget_hide(GTK_WIDGET(w));
}

void GtkWindowManager::focus() {
  if (auto* w = live()) gtk_window_present(w);
}

bool GtkWindowManager::isVisible() const {
  auto* w = live();
  return w && gtk_widget_get_visible(GTK_WIDGET(w));
}

bool GtkWindowManager::isMaximized() const {
  auto* w = live();
  return w && gtk_window_is_maximized(w);
}

void GtkWindowManager::maximize() {
  if (auto* w = live()) gtk_window_maximize(w);
}

void GtkWindowManager::unmaximize() {
  if (auto* w = live()) gtk_window_unmaximize(w);
}

Rect GtkWindowManager::bounds() const {
  Rect r;
  if (auto* w = live()) {
    gtk_window_get_position(w, &r.x, &r.y);
    gtk_window_get_size(w, &r.width, &r.height);
  }
  return r;
}

void GtkWindowManager::setBounds(const Rect& bounds) {
  auto* w = live();
  if (!w) return;
  gtk_window_move(w, bounds.x, bounds.y);
  // A width or height of zero or less is ignored there, so such bounds only move the window.
  setSize(bounds.width, bounds.height);
}

void GtkWindowManager::setSize(int width, int height) {
  auto* w = live();
  if (!w || width <= 0 || height <= 0) return;
  // Records the size the window should end up with, not the raw request: with a minimum of
  // 400x300, asking for 200x500 stores 400x500.
  pendingSize_ = Rect{0, 0, std::max(width, minSize_.width), std::max(height, minSize_.height)};
  gtk_window_resize(w, width, height);
}

void GtkWindowManager::setMinimumSize(int width, int height) {
  auto* w = live();
  if (!w) return;
  // Negative values become 0, which means no minimum in that direction.
  minSize_ = Rect{0, 0, std::max(width, 0), std::max(height, 0)};
  GdkGeometry geometry{};
  geometry.min_width = minSize_.width;
  geometry.min_height = minSize_.height;
  gtk_window_set_geometry_hints(w, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

// Callers must have checked live() already, as the window is used here without a test.
Rect GtkWindowManager::workArea() const {
  auto* w = live();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(w));
  GdkMonitor* monitor =
      gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow) : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return Rect{area.x, area.y, area.width, area.height};
}

Rect GtkWindowManager::outerSize() const {
  auto* w = live();
  int width = 0;
  int height = 0;
  gtk_window_get_size(w, &width, &height);
  int extraWidth = 0;
  int extraHeight = 0;
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(w));
  if (gdkWindow && gtk_widget_get_mapped(GTK_WIDGET(w))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdkWindow, &frame);
    // The frame's share is what the extents add to the client size: 810x640 around 800x600 gives
    // 10x40. It is kept apart so that it can be added to a pending size too.
    extraWidth = std::max(frame.width - width, 0);
    extraHeight = std::max(frame.height - height, 0);
  }
  // A resize asked for just before (set the size, then centre) has not
  // reached the window yet: place the window by the size it is about to get.
  if (pendingSize_) {
    if (pendingSize_->width == width && pendingSize_->height == height) {
      // The window has reached the requested size, so from here on its real size counts again,
      // including later resizes by the user.
      pendingSize_.reset();
    } else {
      width = pendingSize_->width;
      height = pendingSize_->height;
    }
  }
  return Rect{0, 0, width + extraWidth, height + extraHeight};
}

void GtkWindowManager::center() {
  auto* w = live();
  if (!w) return;
  Rect area = workArea();
  Rect size = outerSize();
  // The area's origin matters with panels or several monitors: for an area of 1920x1050 at (0, 30)
  // and a size of 1010x740, the window goes to (455, 185).
  gtk_window_move(w, area.x + (area.width - size.width) / 2, area.y + (area.height - size.height) / 2);
}

void GtkWindowManager::alignBottomRight() {
  auto* w = live();
  if (!w) return;
  Rect area = workArea();
  Rect size = outerSize();
  gtk_window_move(w, area.x + area.width - size.width, area.y + area.height - size.height);
}

void GtkWindowManager::setAlwaysOnTop(bool onTop) {
  auto* w = live();
  if (!w) return;
  // Remembered here because isAlwaysOnTop() reports the last request, not what the window manager
  // made of it.
  alwaysOnTop_ = onTop;
  gtk_window_set_keep_above(w, onTop);
}

bool GtkWindowManager::isAlwaysOnTop() const { return live() && alwaysOnTop_; }

void GtkWindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtons) {
  auto* w = live();
  if (!w) return;
  bool shown = style == TitleBarStyle::Normal;
  // A header bar is a child of the window: it is hidden with the title bar,
  // and its close button follows windowButtons.
  if (GtkWidget* titlebar = gtk_window_get_titlebar(w)) {
    gtk_widget_set_visible(titlebar, shown);
    if (GTK_IS_HEADER_BAR(titlebar)) gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(titlebar), windowButtons);
  }
  gtk_window_set_decorated(w, shown);
  gtk_window_set_deletable(w, windowButtons);
}

void GtkWindowManager::setPreventClose(bool prevent) { preventClose_ = prevent; }

bool GtkWindowManager::isPreventClose() const { return preventClose_; }

Connection GtkWindowManager::onCloseRequest(std::function<void()> listener) {
  return closeListeners_.add(std::move(listener));
}

void GtkWindowManager::destroy() {
  // Destroying the widget directly emits no delete-event, so preventClose_ does not hold it back
  // and no close listener runs.
  if (auto* w = live()) gtk_widget_destroy(GTK_WIDGET(w));
}

void GtkWindowManager::startDragging() {
  auto* w = live();
  if (!w) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The window manager takes over the drag from the pointer's root position, and the current
  // event's time ties it to the press that began it.
  gtk_window_begin_move_drag(w, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
}

}  // namespace vx::rt
