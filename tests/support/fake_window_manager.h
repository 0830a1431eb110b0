// SPDX-License-Identifier: GPL-3.0-or-later
// FakeWindowManager: a window for tests. It keeps the state the operations
// leave (visible, maximised, bounds, sizes, always-on-top, title bar, close
// prevention), records every call by name in order, and throws
// std::runtime_error from any operation named in `failing`. No window
// manager is simulated: setSize changes the bounds at once, alignment and
// centring use `workArea`. Main thread only.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "runtime/listener_list.h"
#include "runtime/window_manager.h"

namespace vx::test {

class FakeWindowManager : public rt::WindowManager {
 public:
  // State, readable and settable by tests.
  bool visible = false;
  bool focused = false;
  bool maximized = false;
  bool alwaysOnTop = false;
  bool preventClose = false;
  bool destroyed = false;
  rt::TitleBarStyle titleBarStyle = rt::TitleBarStyle::Normal;
  bool windowButtons = true;
  rt::Rect bounds_{100, 100, 1280, 720};
  rt::Rect minimumSize;
  rt::Rect workArea{0, 0, 1920, 1080};

  mutable std::vector<std::string> calls;  // queries are recorded too
  std::set<std::string> failing;

  // Simulates the user's close request (the window's close button).
  void requestClose();
  std::size_t callCount(const std::string& name) const;

  void show(bool activate) override;
  void hide() override;
  void focus() override;
  bool isVisible() const override;
  bool isMaximized() const override;
  void maximize() override;
  void unmaximize() override;
  rt::Rect bounds() const override;
  void setBounds(const rt::Rect& bounds) override;
  void setSize(int width, int height) override;
  void setMinimumSize(int width, int height) override;
  void center() override;
  void alignBottomRight() override;
  void setAlwaysOnTop(bool onTop) override;
  bool isAlwaysOnTop() const override;
  void setTitleBarStyle(rt::TitleBarStyle style, bool buttons) override;
  void setPreventClose(bool prevent) override;
  bool isPreventClose() const override;
  rt::Connection onCloseRequest(std::function<void()> listener) override;
  void destroy() override;
  void startDragging() override;

 private:
  void record(const std::string& name) const;
  rt::ListenerList<> closeListeners_;
};

}  // namespace vx::test
