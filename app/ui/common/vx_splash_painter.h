// SPDX-License-Identifier: GPL-3.0-or-later
// VxSplashPainter: paints the product mark on a 64-unit grid scaled to a
// square: a brand-blue rounded tile (radius 16 of 64) carrying a white glyph
// of two pieces (an upright stem and a wedge) and a pale-blue pointer arrow
// at its lower right. One value t (0..1) animates the entrance; t = 1 is the
// finished mark, which VxMark draws. Stateless; main thread (cairo).
#pragma once

#include <cairomm/context.h>

namespace vx {

class VxSplashPainter {
 public:
  // What each element shows at a given t.
  struct Frame {
    double tileScale;    // 0.6 + 0.4 x seg(0, 0.45, ease-out-back)
    double tileOpacity;  // seg(0, 0.3, ease-out)
    double stemGrowth;   // seg(0.3, 0.6): share of the stem's height drawn
    double wedgeClip;    // right edge of the wedge's clip, 26 .. 46 of 64
    double pointer;      // seg(0.6, 0.9, ease-out-back): slide and fade
    double name;         // seg(0.55, 0.95): the product name's fade and rise
  };
  // With reduced motion every segment is 1 whatever t is.
  static Frame frameAt(double t, bool reducedMotion);

  // Paints the mark of `frame` into a size x size square at the origin.
  static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double size, const Frame& frame);
  static void paintFinal(const Cairo::RefPtr<Cairo::Context>& cr, double size) { paint(cr, size, frameAt(1.0, true)); }
};

}  // namespace vx
