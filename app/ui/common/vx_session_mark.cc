// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_session_mark.h"

#include <pangomm/layout.h>

#include <cmath>

#include "app/theme/vx_colors.h"
#include "app/theme/vx_theme_manager.h"
#include "app/theme/vx_typography.h"
#include "app/ui/common/cairo_shapes.h"
#include "app/ui/common/vx_splash_painter.h"

namespace vx {

namespace {

using Cr = Cairo::RefPtr<Cairo::Context>;

// Paints a round glass tile, the finished product mark and a latency pill from two values, the
// connection state and the latency. set() stores them and queues a redraw; on_draw() works out the
// rest anew, the theme included. The widget asks for more room than the tile, since the pill is as
// wide as its text needs and may stick out at both sides.
void source(const Cr& cr, const VxColor& c, double alpha = 1) { cr->set_source_rgba(c.r, c.g, c.b, alpha); }

// Room around the tile for the overflowing pill.
constexpr double kPad = 12;

}  // namespace

VxSessionMark::VxSessionMark(bool connected, int latencyMs) : connected_(connected), latencyMs_(latencyMs) {
  // 48 + 2 x 12 = 72 units each way; on_draw() centres the tile, so at that size its corner lies
  // at (12, 12).
  set_size_request(int(kTile + 2 * kPad), int(kTile + 2 * kPad));
  get_style_context()->add_class("vx-session-mark");
}

void VxSessionMark::set(bool connected, int latencyMs) {
  connected_ = connected;
  latencyMs_ = latencyMs;
  queue_draw();
}

bool VxSessionMark::on_draw(const Cr& cr) {
  const bool dark = VxThemeManager::currentIsDark();
  const double ox = (get_allocated_width() - kTile) / 2;
  const double oy = (get_allocated_height() - kTile) / 2;
  cr->translate(ox, oy);

  // Glass tile.
  roundRectPath(cr, 0, 0, kTile, kTile, kTile / 2);
  if (dark) {
    source(cr, VxColor::hex(0x131E33), 0.7);
  } else {
    source(cr, VxColors::white, 0.7);
  }
  // Keeps the path, so that the stroke below outlines the same shape.
  cr->fill_preserve();
  source(cr, VxColors::white, 0.35);
  cr->set_line_width(1);
  cr->stroke();

  const double markSize = kTile * 0.58;
  cr->save();
  // Centred across, but raised 3 units, which leaves more room for the pill at the bottom.
  cr->translate((kTile - markSize) / 2, (kTile - markSize) / 2 - 3);
  VxSplashPainter::paintFinal(cr, markSize);
  cr->restore();

  // Latency pill.
  auto layout = create_pango_layout(latencyText());
  Pango::FontDescription font;
  font.set_family(std::string(VxTypography::kTextFamily));
  font.set_weight(Pango::WEIGHT_SEMIBOLD);
  font.set_absolute_size(7.5 * PANGO_SCALE);
  layout->set_font_description(font);
  int tw = 0;
  int th = 0;
  layout->get_pixel_size(tw, th);
  // Inset 5, dot 5, gap 3, text, inset 5: a text 40 wide gives a pill of 58, so px is -5 and the
  // pill passes the tile by 5 on each side, within kPad.
  const double pillW = 5 + 5 + 3 + tw + 5;
  const double pillH = std::max(5.0, double(th)) + 2;
  const double px = (kTile - pillW) / 2;
  const double py = kTile - 2 - pillH;
  roundRectPath(cr, px, py, pillW, pillH, std::min(8.0, pillH / 2));
  if (dark) {
    source(cr, VxColor::hex(0x0D1526), 0.9);
  } else {
    source(cr, VxColors::white, 0.9);
  }
  cr->fill();
  cr->arc(px + 5 + 2.5, py + pillH / 2, 2.5, 0, 2 * M_PI);
  source(cr, connected_ ? VxColors::successGreen : VxColors::latencyOrange);
  cr->fill();
  source(cr, dark ? VxColor::hex(0xE6ECF8) : VxColors::navy);
  cr->move_to(px + 5 + 5 + 3, py + (pillH - th) / 2);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace vx
