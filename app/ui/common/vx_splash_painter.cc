// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_splash_painter.h"

#include <algorithm>
#include <cmath>

#include "app/theme/vx_colors.h"
#include "app/theme/vx_transitions.h"
#include "app/ui/common/cairo_shapes.h"

namespace vx {

namespace {

using Cr = Cairo::RefPtr<Cairo::Context>;

// Turns a time t into a Frame of element values and paints such a frame with cairo. frameAt() does
// the timing and paint() the geometry, so a moment can be drawn without the ones before it.
// Coordinates are on the 64-unit grid, scaled once at the start of paint(). Segments overlap, and
// those with the ease-out-back curve run past 1 before settling, so paint() clamps its opacities.
void source(const Cr& cr, const VxColor& c, double alpha) { cr->set_source_rgba(c.r, c.g, c.b, c.a * alpha); }

// Glyph geometry on the 64-unit grid.
constexpr double kStemX = 18;
constexpr double kStemW = 8;
constexpr double kGlyphTop = 16;
constexpr double kGlyphBottom = 48;

}  // namespace

VxSplashPainter::Frame VxSplashPainter::frameAt(double t, bool reducedMotion) {
  if (reducedMotion) return {1.0, 1.0, 1.0, 46.0, 1.0, 1.0};
  t = std::clamp(t, 0.0, 1.0);
  return {
      0.6 + 0.4 * vxSegment(t, 0, 0.45, VxCurves::easeOutBack),
      vxSegment(t, 0, 0.3, VxCurves::easeOut),
      vxSegment(t, 0.3, 0.6),
      26 + 20 * vxSegment(t, 0.42, 0.72),
      vxSegment(t, 0.6, 0.9, VxCurves::easeOutBack),
      vxSegment(t, 0.55, 0.95),
  };
}

void VxSplashPainter::paint(const Cr& cr, double size, const Frame& f) {
  cr->save();
  cr->scale(size / 64.0, size / 64.0);

  // Tile, scaled about its centre.
  cr->save();
  // Stem and wedge are drawn inside this transform too, so they grow with the tile; the pointer
  // comes after the restore and does not.
  cr->translate(32, 32);
  cr->scale(f.tileScale, f.tileScale);
  cr->translate(-32, -32);
  roundRectPath(cr, 0, 0, 64, 64, 16);
  source(cr, VxColors::brandBlue, std::clamp(f.tileOpacity, 0.0, 1.0));
  cr->fill();

  // Stem, growing downward from the top.
  const double stemH = (kGlyphBottom - kGlyphTop) * std::clamp(f.stemGrowth, 0.0, 1.0);
  if (stemH > 0) {
    // A short stem gets a smaller radius: at a growth of 0.05 the height is 1.6 and the radius 0.8
    // instead of 2.
    roundRectPath(cr, kStemX, kGlyphTop, kStemW, stemH, std::min(2.0, stemH / 2));
    source(cr, VxColors::white, 1);
    cr->fill();
  }

  // Wedge, revealed from left to right.
  if (f.wedgeClip > 26) {
    cr->save();
    // The stem ends at x = 18 + 8 = 26, where the wedge begins; a clip edge of 36 uncovers half of
    // the wedge's width.
    cr->rectangle(26, 0, f.wedgeClip - 26, 64);
    cr->clip();
    cr->move_to(26, 36);
    cr->line_to(38, kGlyphTop);
    cr->line_to(46, kGlyphTop);
    cr->line_to(30, kGlyphBottom);
    cr->line_to(26, kGlyphBottom);
    cr->close_path();
    source(cr, VxColors::white, 1);
    cr->fill();
    cr->restore();
  }
  cr->restore();

  // Pointer arrow, sliding in from 10 units down and right.
  const double p = f.pointer;
  const double alpha = std::clamp(p, 0.0, 1.0);
  if (alpha > 0) {
    cr->save();
    // An overshoot to p = 1.1 carries the arrow 1 unit past its resting place, up and left, while
    // alpha stays 1.
    cr->translate(10 * (1 - p), 10 * (1 - p));
    cr->move_to(40, 38);
    cr->line_to(54, 47);
    cr->line_to(48, 48.5);
    cr->line_to(51.5, 55);
    cr->line_to(48.5, 56.5);
    cr->line_to(45, 50);
    cr->line_to(40.5, 54);
    cr->close_path();
    source(cr, VxColors::paleBlue, alpha);
    cr->fill_preserve();
    source(cr, VxColors::brandBlue, alpha);
    cr->set_line_width(1.2);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
    cr->restore();
  }
  cr->restore();
}

}  // namespace vx
