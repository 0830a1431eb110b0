// SPDX-License-Identifier: GPL-3.0-or-later
// RemoteInput: turns the local pointer, wheel and keyboard events of the
// remote view into the session's input operations. Moves and wheel deltas
// are coalesced into at most one message per 16 ms each (the move carries
// the newest position, the wheel the sum); button changes go out at once,
// left before right before middle, each with its own position. Keys are
// sent only while the view has the focus. Destroying it drops a pending
// move or wheel delta and releases any button still held. It knows nothing
// of the toolkit, so its rules are tested on the virtual clock. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/session/view_geometry.h"
#include "base/timer.h"
#include "protocol/enums.h"

namespace vx {

// Where the input goes: the session engine in the program, a recorder in
// tests. Each operation does nothing unless the session may control.
class RemoteInputSink {
 public:
  virtual ~RemoteInputSink() = default;
  virtual bool canControl() const = 0;
  virtual void mouseMove(double x, double y) = 0;
  virtual void mouseButton(MouseButton button, bool down, double x, double y) = 0;
  virtual void wheel(double x, double y, double dx, double dy) = 0;
  virtual void key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods, bool down) = 0;
};

class RemoteInput {
 public:
  static constexpr Duration kCoalescing = std::chrono::milliseconds(16);
  // Button bits as the pointer reports them.
  static constexpr int kLeft = 1;
  static constexpr int kRight = 2;
  static constexpr int kMiddle = 4;

  explicit RemoteInput(RemoteInputSink& sink) : sink_(sink) {}
  ~RemoteInput();
  RemoteInput(const RemoteInput&) = delete;
  RemoteInput& operator=(const RemoteInput&) = delete;

  ViewGeometry& geometry() { return geometry_; }
  const ViewGeometry& geometry() const { return geometry_; }

  // Pointer events in view coordinates; `buttons` are the bits held after
  // the event. `mouse` is false for touch contacts, which do not hover.
  void pointerDown(ViewPoint local, int buttons);
  void pointerMove(ViewPoint local, int buttons, bool mouse = true);
  // A button went up; `buttons` are those still held (0 for the last one).
  void pointerUp(ViewPoint local, int buttons = 0);
  void pointerLeft();
  // A scroll delta (positive y scrolls down); claimed only while the
  // session may control.
  bool scroll(double dx, double dy);

  // Keyboard: true when the event was taken (the view has the focus and
  // the session may control), so local shortcuts do not also act on it.
  bool keyEvent(std::int64_t usage, std::optional<std::string> text, std::vector<std::string> mods, bool down);
  void setFocused(bool focused) { focused_ = focused; }
  bool focused() const { return focused_; }

  const std::optional<ViewPoint>& hover() const { return hover_; }
  int buttons() const { return buttons_; }

 private:
  void move(ViewPoint n);
  void flushMove();
  void flushWheel();
  void syncButtons(int newButtons, ViewPoint n);

  RemoteInputSink& sink_;
  ViewGeometry geometry_;
  bool focused_ = false;
  std::optional<ViewPoint> hover_;
  ViewPoint lastNormalized_{0.5, 0.5};
  std::optional<ViewPoint> pendingMove_;
  Timer moveTimer_;
  ViewPoint wheelAccumulator_;
  Timer wheelTimer_;
  int buttons_ = 0;
};

}  // namespace vx
