// SPDX-License-Identifier: GPL-3.0-or-later
// Small cairo path helpers shared by the controls that draw themselves.
#pragma once

#include <cairomm/context.h>

#include <cmath>

namespace vx {

// Adds a rectangle with circular corners of radius r as a closed sub-path.
inline void roundRectPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// A straight segment as its own sub-path (icon strokes).
inline void segmentPath(const Cairo::RefPtr<Cairo::Context>& cr, double x1, double y1, double x2, double y2) {
  cr->move_to(x1, y1);
  cr->line_to(x2, y2);
}

// A full circle as its own sub-path.
inline void circlePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double r) {
  cr->begin_new_sub_path();
  cr->arc(x, y, r, 0, 2 * M_PI);
}

}  // namespace vx
