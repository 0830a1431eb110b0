// SPDX-License-Identifier: GPL-3.0-or-later
// VxPressable: hover and press feedback around a control. While pressed the
// content is painted at 0.98 scale (1.0 with reduced motion); while hovered,
// not pressed and with lift on, it casts a soft navy shadow (14 %, 6 down,
// blur 14) under a radius-8 outline. Both changes animate over 120 ms with
// ease-out. Without the enabled flag nothing changes. Pointer tracking runs in
// the capture phase and never claims the events, so the content handles its
// own input. Main thread only.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>

#include "app/theme/vx_animated_bin.h"
#include "app/theme/vx_transitions.h"

namespace vx {

class VxPressable : public Gtk::EventBox {
 public:
  static constexpr double kPressedScale = 0.98;
  static constexpr std::chrono::milliseconds kDuration{120};

  VxPressable(Gtk::Widget& content, bool enabled, bool lift);
  // Without content yet: subclasses whose content is a member call
  // setContent() from their own constructor.
  VxPressable(bool enabled, bool lift);
  void setContent(Gtk::Widget& content) { bin_.setChild(&content); }

  void setEnabled(bool enabled);
  bool enabled() const { return enabled_; }
  bool pressed() const { return pressed_; }
  bool hovered() const { return hovered_; }
  // The painted scale of the content and the shadow strength (0..1) now.
  double contentScale() const { return bin_.scale(); }
  double liftAmount() const { return lift_; }

  // Pointer state changes; the gesture and crossing handlers call these, and
  // tests may call them to drive the feedback without a pointer.
  void setPressed(bool pressed);
  void setHovered(bool hovered);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;

 private:
  void update();

  VxAnimatedBin bin_;
  Glib::RefPtr<Gtk::GestureMultiPress> gesture_;
  bool enabled_;
  bool liftOn_;
  bool pressed_ = false;
  bool hovered_ = false;
  double lift_ = 0;
  VxAnimation scaleAnim_;
  VxAnimation liftAnim_;
};

}  // namespace vx
