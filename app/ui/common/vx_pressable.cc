// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_pressable.h"

#include <cmath>

#include "app/theme/vx_colors.h"

namespace vx {

namespace {
// Room around the allocation for the shadow: blur 14 plus the 6 offset.
constexpr int kShadowExtent = 20;
}  // namespace

VxPressable::VxPressable(Gtk::Widget& content, bool enabled, bool lift) : VxPressable(enabled, lift) {
  setContent(content);
}

VxPressable::VxPressable(bool enabled, bool lift) : enabled_(enabled), liftOn_(lift) {
  // Without a visible window the box draws on its parent's window, so the shadow can reach beyond
  // the allocation. The input window stays below the child, so the content still gets its events.
  set_visible_window(false);
  set_above_child(false);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  add(bin_);
  bin_.show();
  gesture_ = Gtk::GestureMultiPress::create(*this);
  gesture_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  gesture_->signal_pressed().connect([this](int, double, double) { setPressed(true); });
  gesture_->signal_released().connect([this](int, double, double) { setPressed(false); });
  gesture_->signal_cancel().connect([this](GdkEventSequence*) { setPressed(false); });
  // One press may reach setPressed(false) through several of these signals; the repeats are
  // harmless because the target stays the same.
  gesture_->signal_end().connect([this](GdkEventSequence*) { setPressed(false); });
}

void VxPressable::setEnabled(bool enabled) {
  enabled_ = enabled;
  update();
}

void VxPressable::setPressed(bool pressed) {
  pressed_ = pressed;
  update();
}

void VxPressable::setHovered(bool hovered) {
  hovered_ = hovered;
  update();
}

bool VxPressable::on_enter_notify_event(GdkEventCrossing* event) {
  // An inferior crossing means the pointer moved between this window and a child window, so it is
  // still over the control and hover must not change.
  if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(true);
  return false;
}

bool VxPressable::on_leave_notify_event(GdkEventCrossing* event) {
  if (event->detail != GDK_NOTIFY_INFERIOR) {
    setHovered(false);
    setPressed(false);
  }
  return false;
}

void VxPressable::update() {
  const double targetScale = (enabled_ && pressed_ && !VxMotion::reduced()) ? kPressedScale : 1.0;
  // The running() test matters when the scale equals the target only for the moment: after a press
  // and release before the first tick it is still 1.0, yet the animation is heading for 0.98 and
  // must be redirected.
  if (targetScale != bin_.scale() || scaleAnim_.running()) {
    scaleAnim_.run(*this, bin_.scale(), targetScale, kDuration, VxCurves::easeOut,
                   [this](double v) { bin_.setScale(v); });
  }
  const double targetLift = (enabled_ && liftOn_ && hovered_ && !pressed_) ? 1.0 : 0.0;
  if (targetLift != lift_ || liftAnim_.running()) {
    liftAnim_.run(*this, lift_, targetLift, kDuration, VxCurves::easeOut, [this](double v) {
      lift_ = v;
      queue_draw();
    });
  }
}

void VxPressable::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  Gtk::Allocation clip(allocation.get_x() - kShadowExtent, allocation.get_y() - kShadowExtent,
                       allocation.get_width() + 2 * kShadowExtent, allocation.get_height() + 2 * kShadowExtent);
  // GTK 3 cuts drawing at the clip, so it is widened here to hold the shadow, after the base class
  // has done its own allocation.
  set_clip(clip);
}

bool VxPressable::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (lift_ > 0.001) {
    // A blurred shadow approximated by stacked rounded outlines whose alpha
    // falls off with the distance from the shape.
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const VxColor navy = VxColors::navy;
    constexpr int kSteps = 14;
    for (int i = kSteps; i >= 1; --i) {
      const double grow = i;
      // The weights (1 - i/15) add up to 7 over the 14 steps, and the factor 2/14 brings that to
      // 1, so the layers' alphas sum to 0.14 at full lift. The outermost gets about 0.0013, the
      // innermost about 0.0187.
      const double alpha = 0.14 * lift_ * (1.0 - double(i) / (kSteps + 1)) * 2.0 / kSteps;
      const double x = -grow / 2;
      const double y = 6 - grow / 2;
      const double r = 8 + grow / 2;
      const double rw = w + grow;
      const double rh = h + grow;
      cr->begin_new_sub_path();
      cr->arc(x + rw - r, y + r, r, -M_PI / 2, 0);
      cr->arc(x + rw - r, y + rh - r, r, 0, M_PI / 2);
      cr->arc(x + r, y + rh - r, r, M_PI / 2, M_PI);
      cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
      cr->close_path();
      cr->set_source_rgba(navy.r, navy.g, navy.b, alpha);
      cr->fill();
    }
  }
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace vx
