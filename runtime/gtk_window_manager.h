// SPDX-License-Identifier: GPL-3.0-or-later
// GtkWindowManager: the window-manager facility over the program's GtkWindow.
// It keeps a reference to the window and notices its destruction, so the app
// may keep the facility longer than the window lives. Requests that need a
// window manager (maximise, keep above, move) are passed on to it; without
// one they have no visible effect. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "base/gobject_ptr.h"
#include "runtime/listener_list.h"
#include "runtime/window_manager.h"

namespace vx::rt {

class GtkWindowManager : public WindowManager {
 public:
  explicit GtkWindowManager(GtkWindow* window);
  ~GtkWindowManager() override;
  GtkWindowManager(const GtkWindowManager&) = delete;
  GtkWindowManager& operator=(const GtkWindowManager&) = delete;

  void show(bool activate) override;
  void hide() override;
  void focus() override;
  bool isVisible() const override;
  bool isMaximized() const override;
  void maximize() override;
  void unmaximize() override;
  Rect bounds() const override;
  void setBounds(const Rect& bounds) override;
  void setSize(int width, int height) override;
  void setMinimumSize(int width, int height) override;
  void center() override;
  void alignBottomRight() override;
  void setAlwaysOnTop(bool onTop) override;
  bool isAlwaysOnTop() const override;
  void setTitleBarStyle(TitleBarStyle style, bool windowButtons) override;
  void setPreventClose(bool prevent) override;
  bool isPreventClose() const override;
  Connection onCloseRequest(std::function<void()> listener) override;
  void destroy() override;
  void startDragging() override;

 private:
  static gboolean onDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void onDestroy(GtkWidget* widget, gpointer self);
  GtkWindow* live() const { return destroyed_ ? nullptr : window_.get(); }
  // The work area of the monitor the window is on (or the primary one).
  Rect workArea() const;
  // The size the window takes on screen, its frame included when it has one.
  Rect outerSize() const;

  GObjectPtr<GtkWindow> window_;
  gulong deleteHandler_ = 0;
  gulong destroyHandler_ = 0;
  bool destroyed_ = false;
  bool preventClose_ = false;
  bool alwaysOnTop_ = false;
  Rect minSize_;
  // The size last asked for, until the window has it.
  mutable std::optional<Rect> pendingSize_;
  ListenerList<> closeListeners_;
};

}  // namespace vx::rt
