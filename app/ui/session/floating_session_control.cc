// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/floating_session_control.h"

#include <glib.h>

#include <cmath>

#include "base/scheduler.h"

namespace vx {

namespace fl = floating_layout;

namespace {
constexpr double kTapSlop = 4;  // pixels a tap may wander
constexpr auto kMove = std::chrono::milliseconds(380);
constexpr auto kFade = std::chrono::milliseconds(220);
}  // namespace

FloatingSessionControl::FloatingSessionControl(Gtk::Overlay& area, std::optional<DockPosition> initialDock,
                                               std::function<void(DockPosition)> onDockChanged)
    : area_(area), onDockChanged_(std::move(onDockChanged)), dock_(initialDock) {
  markBox_.set_name("vx-floating-mark");
  markBox_.set_visible_window(false);
  markBox_.add(mark_);
  mark_.set_size_request(fl::kMark, fl::kMark);
  stripBox_.set_name("vx-floating-strip");
  stripBox_.set_visible_window(false);
  stripRow_.property_margin() = 6;
  stripGlass_ = std::make_unique<VxGlass>(stripRow_, 22);
  stripBox_.add(*stripGlass_);
  for (auto* box : {&markBox_, &stripBox_}) {
    box->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    box->signal_button_press_event().connect([this](GdkEventButton* e) { return onPress(e); }, false);
    box->signal_motion_notify_event().connect([this](GdkEventMotion* e) { return onMotion(e); }, false);
    box->signal_button_release_event().connect([this](GdkEventButton* e) { return onRelease(e); }, false);
    // Start alignment makes the margins set in place act as coordinates from the area's top-left
    // corner.
    box->set_halign(Gtk::ALIGN_START);
    box->set_valign(Gtk::ALIGN_START);
    area_.add_overlay(*box);
  }
  markBox_.show_all();
  stripBox_.show_all();
  stripBox_.hide();
  // The posted layout can run after this object is gone, so it checks the token before touching a
  // member.
  auto alive = lifetime_.token();
  areaResized_ = area_.signal_size_allocate().connect([this, alive](Gtk::Allocation&) {
    // Placing children while GTK lays them out is not allowed: next turn.
    currentScheduler()->post([this, alive] {
      if (alive.alive()) layout(false);
    });
  });
}

FloatingSessionControl::~FloatingSessionControl() {
  // Ends the lifetime first so that layouts already posted do nothing, then stops the timer and
  // animations, whose callbacks use the widgets removed below.
  lifetime_.end();
  areaResized_.disconnect();
  collapseTimer_.cancel();
  move_.stop();
  fade_.stop();
  // The qualified call is needed because Gtk::Bin declares a remove without arguments that hides
  // the container's.
  area_.Gtk::Container::remove(markBox_);
  area_.Gtk::Container::remove(stripBox_);
  if (chatGlass_) area_.Gtk::Container::remove(*chatGlass_);
  // The caller owns the chat panel, so it is taken out of the glass before the glass is destroyed.
  if (chatGlass_ && chat_) chatGlass_->remove(*chat_);
}

DockSize FloatingSessionControl::areaSize() const {
  return {double(area_.get_allocated_width()), double(area_.get_allocated_height())};
}

// A running drag takes precedence over the dock; before the first layout has chosen a dock the
// result is the origin.
DockOffset FloatingSessionControl::anchor() const {
  if (dragOffset_) return *dragOffset_;
  return dock_ ? dock_->offset : DockOffset{};
}

fl::Rect FloatingSessionControl::markRect() const { return {shownAnchor_.x, shownAnchor_.y, fl::kMark, fl::kMark}; }

fl::Rect FloatingSessionControl::stripRect() const {
  return fl::strip(shownAnchor_, dock_ ? dock_->edge : DockEdge::right, actions_.size(), areaSize());
}

std::optional<fl::Rect> FloatingSessionControl::chatRect() const {
  if (!chat_) return std::nullopt;
  const DockEdge edge = dock_ ? dock_->edge : DockEdge::right;
  // Beside where the strip is (or would be), expanded or not.
  return fl::chat(fl::strip(anchor(), edge, actions_.size(), areaSize()), edge, areaSize());
}

void FloatingSessionControl::update(std::vector<Action> actions, bool connected, int latencyMs,
                                    Gtk::Widget* chatPanel) {
  mark_.set(connected, latencyMs);
  const DockEdge edge = dock_ ? dock_->edge : DockEdge::right;
  const bool vertical = edge == DockEdge::left || edge == DockEdge::right;
  // The strip's buttons: made again from the new list.
  for (auto& item : items_) stripRow_.remove(*item);
  items_.clear();
  stripRow_.set_orientation(vertical ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  stripEdge_ = edge;
  for (const auto& a : actions) {
    // Copied because the list is moved into actions_ below, while the button's callback lives on.
    auto onTap = a.onTap;
    auto item = std::make_unique<FloatingStripItem>(a.icon, a.label, a.active, a.danger, a.live, a.badge,
                                                    [this, onTap, alive = lifetime_.token()] {
                                                      touch();
                                                      if (onTap) onTap();
                                                    });
    // The margins bring a 38 pixel item to the 44 of kButton. With the row's spacing and margin of
    // 6, five items take 220 + 24 + 12 = 256, the same as stripLength(5); a change to one of these
    // must be matched in the others.
    item->set_margin_start(3);
    item->set_margin_end(3);
    item->set_margin_top(3);
    item->set_margin_bottom(3);
    stripRow_.pack_start(*item, Gtk::PACK_SHRINK);
    item->show();
    items_.push_back(std::move(item));
  }
  // Stored before the layout below, because the strip's length is computed from actions_.size().
  actions_ = std::move(actions);
  // The glass is rebuilt only when the panel pointer changes, so ordinary state updates leave the
  // panel in its parent.
  if (chatPanel != chat_) {
    if (chatGlass_) {
      area_.Gtk::Container::remove(*chatGlass_);
      if (chat_) chatGlass_->remove(*chat_);
      chatGlass_.reset();
    }
    chat_ = chatPanel;
    if (chat_) {
      chatGlass_ = std::make_unique<VxGlass>(*chat_, 16);
      chatGlass_->set_name("vx-floating-chat");
      chatGlass_->set_halign(Gtk::ALIGN_START);
      chatGlass_->set_valign(Gtk::ALIGN_START);
      area_.add_overlay(*chatGlass_);
      chatGlass_->show_all();
    }
  }
  layout(false);
}

void FloatingSessionControl::place(Gtk::Widget& w, const fl::Rect& r) {
  w.set_margin_start(static_cast<int>(std::lround(r.x)));
  w.set_margin_top(static_cast<int>(std::lround(r.y)));
  w.set_size_request(static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

void FloatingSessionControl::layout(bool animate) {
  const DockSize area = areaSize();
  // GTK reports a size of 1x1 before the first allocation; returning here keeps a default dock
  // from being computed from it.
  if (area.width <= 1 || area.height <= 1) return;
  if (!dock_) dock_ = fl::defaultDock(area);
  const DockOffset target = anchor();
  // A drag must follow the pointer directly and reduced motion asks for no travel, so both take
  // the branch that jumps to the target.
  if (animate && !dragOffset_ && !VxMotion::reduced()) {
    moveFrom_ = shownAnchor_;
    move_.run(markBox_, 0.0, 1.0, kMove, VxCurves::easeOutBack, [this, target](double t) {
      shownAnchor_ = {moveFrom_.x + (target.x - moveFrom_.x) * t, moveFrom_.y + (target.y - moveFrom_.y) * t};
      place(markBox_, markRect());
      place(stripBox_, stripRect());
    });
  } else {
    move_.stop();
    shownAnchor_ = target;
  }
  place(markBox_, markRect());
  place(stripBox_, stripRect());
  if (chatGlass_) {
    if (auto r = chatRect()) place(*chatGlass_, *r);
  }
}

// expanded_ changes at once, while the two boxes cross-fade afterwards; callers can rely on
// expanded() before the fade is over.
void FloatingSessionControl::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  Gtk::Widget& in = expanded ? static_cast<Gtk::Widget&>(stripBox_) : markBox_;
  Gtk::Widget& out = expanded ? static_cast<Gtk::Widget&>(markBox_) : stripBox_;
  // Made transparent before it is shown, so that it does not flash at full opacity before the fade
  // starts.
  in.set_opacity(0);
  in.show();
  fade_.run(
      in, 0.0, 1.0, kFade, VxCurves::easeOutCubic,
      [&in, &out](double t) {
        in.set_opacity(t);
        out.set_opacity(1 - t);
      },
      [&out, &in] {
        // The outgoing box is hidden so that it takes no more events, and its opacity is restored
        // for its next appearance.
        out.hide();
        out.set_opacity(1);
        in.set_opacity(1);
      });
}

// Restarts the countdown to the automatic collapse; with the strip closed it only cancels the old
// one.
void FloatingSessionControl::touch() {
  collapseTimer_.cancel();
  if (!expanded_) return;
  collapseTimer_ = Timer::once(kCollapseAfter, [this] { setExpanded(false); });
}

void FloatingSessionControl::tap() {
  // Toggles first because touch reads expanded_: opening starts the countdown, closing leaves
  // none.
  setExpanded(!expanded_);
  touch();
}

void FloatingSessionControl::dragBy(double dx, double dy) {
  if (!dock_) return;
  if (!dragOffset_) setExpanded(false);
  // Adds the total movement to the dock, which stays fixed during the drag. From x = 940, calls
  // with -30 and then -50 give 910 and 890, not 860.
  dragOffset_ = DockOffset{dock_->offset.x + dx, dock_->offset.y + dy};
  layout(false);
}

void FloatingSessionControl::dragEnd(double vx, double vy) {
  if (!dragOffset_) return;
  dock_ = fl::release(*dragOffset_, {vx, vy}, areaSize());
  // Cleared before the layout, since anchor() would otherwise return the drag position and the
  // move to the dock would not animate.
  dragOffset_.reset();
  layout(true);
  if (onDockChanged_) onDockChanged_(*dock_);
}

bool FloatingSessionControl::onPress(GdkEventButton* e) {
  // GTK also sends double and triple press events; only the plain press starts tracking.
  if (e->button != 1 || e->type != GDK_BUTTON_PRESS) return false;
  pressed_ = true;
  dragging_ = false;
  // Root coordinates are used because the boxes move under the pointer during a drag, which would
  // distort widget-relative ones.
  pressX_ = lastX_ = e->x_root;
  pressY_ = lastY_ = e->y_root;
  lastMicros_ = g_get_monotonic_time();
  velocityX_ = velocityY_ = 0;
  return false;  // the strip's buttons still see their press
}

bool FloatingSessionControl::onMotion(GdkEventMotion* e) {
  if (!pressed_) return false;
  // The slop applies only until the drag begins; after that, movement back near the press point
  // still counts.
  if (!dragging_ && std::hypot(e->x_root - pressX_, e->y_root - pressY_) < kTapSlop) return false;
  dragging_ = true;
  const std::int64_t now = g_get_monotonic_time();
  // Taken as at least 1 ms, so events with nearly equal times cannot divide by zero. A step of 10
  // pixels in 5000 microseconds gives 10 / 0.005 = 2000 pixels per second.
  const double dt = std::max<std::int64_t>(now - lastMicros_, 1000) / 1e6;
  velocityX_ = (e->x_root - lastX_) / dt;
  velocityY_ = (e->y_root - lastY_) / dt;
  lastX_ = e->x_root;
  lastY_ = e->y_root;
  lastMicros_ = now;
  dragBy(e->x_root - pressX_, e->y_root - pressY_);
  return true;
}

bool FloatingSessionControl::onRelease(GdkEventButton* e) {
  if (!pressed_ || e->button != 1) return false;
  pressed_ = false;
  if (dragging_) {
    dragging_ = false;
    // A pause before letting go means no fling.
    const bool still = g_get_monotonic_time() - lastMicros_ > 100000;
    dragEnd(still ? 0 : velocityX_, still ? 0 : velocityY_);
    return true;
  }
  // A tap on the mark or between the strip's buttons (a tap on a button is
  // the button's own).
  tap();
  return false;
}

}  // namespace vx
