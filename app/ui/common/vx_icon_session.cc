// SPDX-License-Identifier: GPL-3.0-or-later
// The session screen's icons, on the same 24-unit grid and stroke as the
// others (see VxIcon).
#include <cmath>

#include "app/ui/common/cairo_shapes.h"
#include "app/ui/common/vx_icon.h"

namespace vx {

namespace {

using Cr = Cairo::RefPtr<Cairo::Context>;
constexpr auto seg = segmentPath;
// Short local names for the shared path helpers, bound at compile time.
constexpr auto circle = circlePath;

}  // namespace

// Adds the path for one kind and leaves the final stroke or fill to paint, which must already have
// set the scale, line style and colour. Most cases return false for a stroke; a kind without a
// case adds no path and also returns false.
bool VxIcon::sessionPath(const Cr& cr, VxIconKind kind) {
  switch (kind) {
    case VxIconKind::eye:
      // The two curves reach y = 7.125 and y = 16.875 at the middle, leaving room for the pupil of
      // radius 3.
      cr->move_to(2.5, 12);
      cr->curve_to(6, 5.5, 18, 5.5, 21.5, 12);
      cr->curve_to(18, 18.5, 6, 18.5, 2.5, 12);
      cr->close_path();
      circle(cr, 12, 12, 3);
      return false;
    case VxIconKind::pointer:
      cr->move_to(6, 3.5);
      cr->line_to(6, 19);
      cr->line_to(10, 15);
      cr->line_to(13, 21);
      cr->line_to(15.5, 20);
      cr->line_to(12.5, 14);
      cr->line_to(18, 14);
      cr->close_path();
      return false;
    case VxIconKind::tune:
      // The knobs sit at opposite sides: turning (9, 7) half a turn about the centre gives (15,
      // 17).
      seg(cr, 4, 7, 20, 7);
      seg(cr, 4, 17, 20, 17);
      circle(cr, 9, 7, 2.2);
      circle(cr, 15, 17, 2.2);
      return false;
    case VxIconKind::folder:
      // Starts partway down the left edge, so the closing segment from (3, 5.5) lies along that
      // edge.
      cr->move_to(3, 7);
      cr->line_to(3, 18.5);
      cr->line_to(21, 18.5);
      cr->line_to(21, 8.5);
      cr->line_to(11.5, 8.5);
      cr->line_to(9.5, 5.5);
      cr->line_to(3, 5.5);
      cr->close_path();
      return false;
    case VxIconKind::chat:
      cr->move_to(4, 5);
      cr->line_to(20, 5);
      cr->line_to(20, 16);
      cr->line_to(10, 16);
      // The tail leaves the bottom edge at x = 10, drops to (5.5, 20) and returns straight up to
      // the bubble.
      cr->line_to(5.5, 20);
      cr->line_to(5.5, 16);
      cr->line_to(4, 16);
      cr->close_path();
      return false;
    case VxIconKind::microphone:
      roundRectPath(cr, 9, 3, 6, 11, 3);
      // Keeps the cradle apart from the capsule; otherwise a line would join them.
      cr->begin_new_sub_path();
      // Cairo's y axis points down, so going backwards from pi to 0 passes through the bottom: (6,
      // 11), (12, 17), (18, 11). The stem then starts at that lowest point.
      cr->arc_negative(12, 11, 6, M_PI, 0);
      seg(cr, 12, 17, 12, 21);
      return false;
    case VxIconKind::camera:
      roundRectPath(cr, 3, 6.5, 12.5, 11, 2);
      cr->move_to(15.5, 10.5);
      cr->line_to(21, 7.5);
      cr->line_to(21, 16.5);
      cr->line_to(15.5, 13.5);
      return false;
    case VxIconKind::keyboard:
      roundRectPath(cr, 2.5, 6, 19, 12, 2);
      // Each key is a 0.1-unit segment that the round caps turn into a dot. They start at x = 6.5,
      // 10.2, 13.9 and 17.6.
      for (int i = 0; i < 4; ++i) seg(cr, 6.5 + i * 3.7, 10, 6.6 + i * 3.7, 10);
      seg(cr, 8, 14, 16, 14);
      return false;
    case VxIconKind::record:
      circle(cr, 12, 12, 8.5);
      // The ring is stroked here because the caller can apply just one operation to the whole
      // path. Stroking clears the path, so the fill requested by returning true affects the inner
      // dot alone. The ring's inner edge is at radius 7.6, which leaves a gap of 3.6 around the
      // dot.
      cr->stroke();
      circle(cr, 12, 12, 4);
      return true;
    case VxIconKind::shield:
      // The outline mirrors about x = 12, so a change to one side needs the matching change on the
      // other, such as 19.5 with 4.5.
      cr->move_to(12, 3);
      cr->line_to(19.5, 6);
      cr->line_to(19.5, 11.5);
      cr->curve_to(19.5, 16, 16, 19.5, 12, 21);
      cr->curve_to(8, 19.5, 4.5, 16, 4.5, 11.5);
      cr->line_to(4.5, 6);
      cr->close_path();
      return false;
    case VxIconKind::bolt:
      // The outline maps onto itself under a half turn about (12, 12): (13.5, 2.5) pairs with
      // (10.5, 21.5).
      cr->move_to(13.5, 2.5);
      cr->line_to(5, 13.5);
      cr->line_to(11.5, 13.5);
      cr->line_to(10.5, 21.5);
      cr->line_to(19, 10.5);
      cr->line_to(12.5, 10.5);
      cr->close_path();
      return false;
    case VxIconKind::link:
      // A radius of half the height gives round ends. The links span x = 2.5 to 12.5 and 11.5 to
      // 21.5, so they overlap by one unit.
      roundRectPath(cr, 2.5, 8.5, 10, 7, 3.5);
      roundRectPath(cr, 11.5, 8.5, 10, 7, 3.5);
      return false;
    case VxIconKind::crop:
      cr->move_to(6, 2.5);
      cr->line_to(6, 18);
      cr->line_to(21.5, 18);
      cr->move_to(2.5, 6);
      cr->line_to(18, 6);
      cr->line_to(18, 21.5);
      return false;
    case VxIconKind::lock:
      roundRectPath(cr, 5, 10.5, 14, 10, 2);
      cr->move_to(8, 10.5);
      cr->line_to(8, 7.5);
      // The arc begins at (8, 7.5), exactly where the left leg ends, passes over the top at (12,
      // 3.5) and ends above the right leg.
      cr->arc(12, 7.5, 4, M_PI, 2 * M_PI);
      cr->line_to(16, 10.5);
      return false;
    case VxIconKind::power:
      cr->begin_new_sub_path();
      // Leaves 0.75 radians open on each side of the top, so the ring runs from about (17.5, 7.2)
      // clockwise to (6.5, 7.2) and clears the vertical bar.
      cr->arc(12, 13, 8, -M_PI / 2 + 0.75, 3 * M_PI / 2 - 0.75);
      seg(cr, 12, 3, 12, 12);
      return false;
    case VxIconKind::alert:
      circle(cr, 12, 12, 9);
      seg(cr, 12, 7.5, 12, 13);
      // A nearly zero-length segment: the round caps make it the dot of the exclamation mark.
      seg(cr, 12, 16.5, 12, 16.6);
      return false;
    case VxIconKind::checkCircle:
      circle(cr, 12, 12, 9);
      cr->move_to(8, 12.5);
      cr->line_to(11, 15.5);
      cr->line_to(16.5, 9.5);
      return false;
    case VxIconKind::upload:
    case VxIconKind::download: {
      const bool up = kind == VxIconKind::upload;
      seg(cr, 12, 4, 12, 15);
      // Both arrows share the shaft and tray; only the head moves. Its tip is at y = 4 or 15, and
      // the arms end 4.5 units back along the shaft, at 8.5 or 10.5, which makes them 45-degree
      // lines.
      cr->move_to(7.5, up ? 8.5 : 10.5);
      cr->line_to(12, up ? 4 : 15);
      cr->line_to(16.5, up ? 8.5 : 10.5);
      cr->move_to(4.5, 16);
      cr->line_to(4.5, 20);
      cr->line_to(19.5, 20);
      cr->line_to(19.5, 16);
      return false;
    }
    case VxIconKind::arrowUp:
      seg(cr, 12, 19, 12, 5);
      cr->move_to(6, 11);
      cr->line_to(12, 5);
      cr->line_to(18, 11);
      return false;
    case VxIconKind::refresh:
      cr->begin_new_sub_path();
      // The arc starts near (15.6, 5.4), close to the corner of the arrowhead, and stops 0.2
      // radians before the top, leaving a gap between its ends.
      cr->arc(12, 12, 7.5, -M_PI / 2 + 0.5, 3 * M_PI / 2 - 0.2);
      cr->move_to(15.5, 2.5);
      cr->line_to(15.8, 5.5);
      cr->line_to(12.8, 6.5);
      return false;
    case VxIconKind::file:
      cr->move_to(6, 3);
      cr->line_to(14, 3);
      cr->line_to(19, 8);
      cr->line_to(19, 21);
      cr->line_to(6, 21);
      cr->close_path();
      // The fold is a separate sub-path whose ends meet the outline at both ends of the cut
      // corner.
      cr->move_to(14, 3);
      cr->line_to(14, 8);
      cr->line_to(19, 8);
      return false;
    case VxIconKind::expand:
      // Four separate corners with 5-unit arms, each needing its own move_to so that they do not
      // join.
      cr->move_to(4, 9);
      cr->line_to(4, 4);
      cr->line_to(9, 4);
      cr->move_to(15, 4);
      cr->line_to(20, 4);
      cr->line_to(20, 9);
      cr->move_to(20, 15);
      cr->line_to(20, 20);
      cr->line_to(15, 20);
      cr->move_to(9, 20);
      cr->line_to(4, 20);
      cr->line_to(4, 15);
      return false;
    case VxIconKind::send:
      cr->move_to(3.5, 11.5);
      cr->line_to(20.5, 4);
      cr->line_to(14, 20.5);
      cr->line_to(11, 13);
      cr->close_path();
      // The crease joins the notch at (11, 13) to the tip at (20.5, 4).
      seg(cr, 11, 13, 20.5, 4);
      return false;
    default:
      return false;
  }
}

}  // namespace vx
