// SPDX-License-Identifier: GPL-3.0-or-later
// WindowManager: the facility through which the app shapes its one top-level
// window: visibility, focus, bounds, sizes, placement, always-on-top, title
// bar, closing and dragging. Every operation is synchronous and quiet: on a
// window that is gone it does nothing. Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/connection.h"
#include "runtime/geometry.h"

namespace vx::rt {

enum class TitleBarStyle { Normal, Hidden };

class WindowManager {
 public:
  static constexpr std::string_view kFacilityName = "window_manager";
  virtual ~WindowManager() = default;

  // Shows the window; with activate it is also raised and given the focus,
  // without it the focus stays where it is.
  virtual void show(bool activate) = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
  virtual bool isVisible() const = 0;

  virtual bool isMaximized() const = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;

  // Position of the window frame's top-left corner and size of its content.
  virtual Rect bounds() const = 0;
  virtual void setBounds(const Rect& bounds) = 0;
  virtual void setSize(int width, int height) = 0;
  virtual void setMinimumSize(int width, int height) = 0;

  // Placement in the work area of the monitor the window is on.
  virtual void center() = 0;
  virtual void alignBottomRight() = 0;

  virtual void setAlwaysOnTop(bool onTop) = 0;
  virtual bool isAlwaysOnTop() const = 0;

  // Hidden removes the title bar; windowButtons says whether the title bar
  // (when shown) carries the close button.
  virtual void setTitleBarStyle(TitleBarStyle style, bool windowButtons) = 0;

  // With closing prevented, a close request from the user only reaches the
  // close-request listeners; without, it closes the window.
  virtual void setPreventClose(bool prevent) = 0;
  virtual bool isPreventClose() const = 0;
  virtual Connection onCloseRequest(std::function<void()> listener) = 0;

  // Destroys the window (the program ends with its last window).
  virtual void destroy() = 0;
  // Starts moving the window with the pointer (from a button press).
  virtual void startDragging() = 0;
};

}  // namespace vx::rt
