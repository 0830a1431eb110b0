// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/remote_input.h"

namespace vx {

// Normalizes view positions through the geometry and passes them to the sink, with two one-shot
// timers batching moves and wheel deltas. The last position inside the video stands in where an
// event has none of its own: a release outside, a wheel message, the buttons let go at
// destruction. The timer callbacks use this object, so they are cancelled first, and the sink must
// outlive it because the destructor may still call it.
RemoteInput::~RemoteInput() {
  moveTimer_.cancel();
  wheelTimer_.cancel();
  if (buttons_ != 0) syncButtons(0, lastNormalized_);
}

void RemoteInput::pointerDown(ViewPoint local, int buttons) {
  focused_ = true;
  auto n = geometry_.normalize(local);
  if (!n) return;  // a press outside the video does nothing
  lastNormalized_ = *n;
  syncButtons(buttons, *n);
}

void RemoteInput::pointerMove(ViewPoint local, int buttons, bool mouse) {
  if (mouse) hover_ = local;
  auto n = geometry_.normalize(local);
  if (n) move(*n);
  // A move that reports no buttons leaves held ones alone; letting go is the work of pointerUp.
  if (buttons != 0 && (buttons & 7) != buttons_) syncButtons(buttons, n.value_or(lastNormalized_));
}

void RemoteInput::pointerUp(ViewPoint local, int buttons) {
  // A release outside the video still releases, at the last position.
  syncButtons(buttons, geometry_.normalize(local).value_or(lastNormalized_));
}

void RemoteInput::pointerLeft() { hover_.reset(); }

bool RemoteInput::scroll(double dx, double dy) {
  if (!sink_.canControl()) return false;
  if (dx == 0 && dy == 0) return true;
  wheelAccumulator_.x += dx;
  wheelAccumulator_.y += dy;
  // Later deltas do not restart a running timer, so steady scrolling cannot postpone the message.
  if (!wheelTimer_.active()) wheelTimer_ = Timer::once(kCoalescing, [this] { flushWheel(); });
  return true;
}

bool RemoteInput::keyEvent(std::int64_t usage, std::optional<std::string> text, std::vector<std::string> mods,
                           bool down) {
  if (!focused_ || !sink_.canControl()) return false;
  sink_.key(usage & 0xFFFF, down ? std::move(text) : std::nullopt, std::move(mods), down);
  return true;
}

void RemoteInput::move(ViewPoint n) {
  lastNormalized_ = n;
  pendingMove_ = n;
  if (!moveTimer_.active()) moveTimer_ = Timer::once(kCoalescing, [this] { flushMove(); });
}

void RemoteInput::flushMove() {
  moveTimer_ = Timer();
  if (pendingMove_) sink_.mouseMove(pendingMove_->x, pendingMove_->y);
}

void RemoteInput::flushWheel() {
  wheelTimer_ = Timer();
  const ViewPoint delta = wheelAccumulator_;
  // Cleared before sending, so the next batch starts from zero: three deltas of 40 go out as one
  // of 120.
  wheelAccumulator_ = {};
  sink_.wheel(lastNormalized_.x, lastNormalized_.y, delta.x, delta.y);
}

// Sends only the differences: going from 1 (left) to 3 (left and right) sends just right down, and
// repeating the same bits sends nothing.
void RemoteInput::syncButtons(int newButtons, ViewPoint n) {
  static constexpr std::pair<int, MouseButton> kOrder[] = {
      {kLeft, MouseButton::left}, {kRight, MouseButton::right}, {kMiddle, MouseButton::middle}};
  for (const auto& [bit, button] : kOrder) {
    if ((buttons_ & bit) != (newButtons & bit)) sink_.mouseButton(button, (newButtons & bit) != 0, n.x, n.y);
  }
  buttons_ = newButtons & 7;
}

}  // namespace vx
