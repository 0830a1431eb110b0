// SPDX-License-Identifier: GPL-3.0-or-later
// FloatingSessionControl: the session's commands in a 48x48 mark that sits
// against an edge of the session area instead of the toolbar. A tap opens
// it into a strip of action buttons beside its edge (and closes it); the
// strip closes by itself 6 s after the last tap. Dragging moves the mark
// and, on release, it snaps to an edge (the release speed carries it on a
// little); the new dock is reported so that the screen keeps it. The chat
// panel, when given, stands beside the strip. It places its pieces as
// children of the given overlay, so the remote view under it keeps every
// event the pieces do not cover. Main thread only.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/desktop/dock_position.h"
#include "app/theme/vx_transitions.h"
#include "app/ui/common/vx_glass.h"
#include "app/ui/common/vx_session_mark.h"
#include "app/ui/session/floating_layout.h"
#include "app/ui/session/floating_strip_item.h"
#include "base/lifetime.h"
#include "base/timer.h"

namespace vx {

class FloatingSessionControl {
 public:
  static constexpr Duration kCollapseAfter = std::chrono::seconds(6);

  struct Action {
    VxIconKind icon;
    std::string label;
    std::function<void()> onTap;
    bool active = false;
    bool danger = false;
    bool live = false;
    std::int64_t badge = 0;
  };

  FloatingSessionControl(Gtk::Overlay& area, std::optional<DockPosition> initialDock,
                         std::function<void(DockPosition)> onDockChanged);
  ~FloatingSessionControl();
  FloatingSessionControl(const FloatingSessionControl&) = delete;
  FloatingSessionControl& operator=(const FloatingSessionControl&) = delete;

  // A new state from the screen; the chat panel (owned by the caller) or null.
  void update(std::vector<Action> actions, bool connected, int latencyMs, Gtk::Widget* chatPanel);

  const std::optional<DockPosition>& dock() const { return dock_; }
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);
  // A tap on the mark or the strip.
  void tap();
  // A drag of the mark: from its start, by the total movement so far.
  void dragBy(double dx, double dy);
  // The end of a drag, with the release speed in pixels per second.
  void dragEnd(double vx, double vy);
  const std::vector<std::unique_ptr<FloatingStripItem>>& items() const { return items_; }
  VxSessionMark& mark() { return mark_; }
  // Where the pieces are now, in the area.
  floating_layout::Rect markRect() const;
  floating_layout::Rect stripRect() const;
  std::optional<floating_layout::Rect> chatRect() const;

 private:
  DockSize areaSize() const;
  DockOffset anchor() const;
  void layout(bool animate);
  void place(Gtk::Widget& w, const floating_layout::Rect& r);
  void touch();
  bool onPress(GdkEventButton* e);
  bool onMotion(GdkEventMotion* e);
  bool onRelease(GdkEventButton* e);

  Gtk::Overlay& area_;
  std::function<void(DockPosition)> onDockChanged_;
  std::optional<DockPosition> dock_;
  std::optional<DockOffset> dragOffset_;
  DockOffset shownAnchor_;
  bool expanded_ = false;
  std::vector<Action> actions_;
  Gtk::Widget* chat_ = nullptr;

  Gtk::EventBox markBox_;
  VxSessionMark mark_{false, 0};
  Gtk::EventBox stripBox_;
  Gtk::Box stripRow_{Gtk::ORIENTATION_VERTICAL, 6};
  std::unique_ptr<VxGlass> stripGlass_;
  std::vector<std::unique_ptr<FloatingStripItem>> items_;
  std::unique_ptr<VxGlass> chatGlass_;
  DockEdge stripEdge_ = DockEdge::left;

  // Pointer tracking for taps and drags.
  bool pressed_ = false;
  bool dragging_ = false;
  double pressX_ = 0, pressY_ = 0;
  double lastX_ = 0, lastY_ = 0;
  std::int64_t lastMicros_ = 0;
  double velocityX_ = 0, velocityY_ = 0;

  Timer collapseTimer_;
  VxAnimation move_;
  VxAnimation fade_;
  DockOffset moveFrom_;
  sigc::connection areaResized_;
  Lifetime lifetime_;
};

}  // namespace vx
