// SPDX-License-Identifier: GPL-3.0-or-later
// VxSessionMark: the collapsed face of the floating session control: a
// 48x48 glass tile (radius 24) holding the mark at 0.58 of the tile and, 2
// units above the bottom edge, a small pill (#0D1526 in dark mode, white in
// light mode, both at 90 %, radius 8, inset 5 by 1) with a 5x5 dot (success
// green when connected, latency orange otherwise), 3 units, and the text
// "<latency> ms" (7.5 semibold, #E6ECF8 in dark mode, navy in light mode).
// The pill may overflow the tile. Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>

namespace vx {

class VxSessionMark : public Gtk::DrawingArea {
 public:
  static constexpr double kTile = 48;

  VxSessionMark(bool connected, int latencyMs);

  void set(bool connected, int latencyMs);
  bool connected() const { return connected_; }
  // The pill's text.
  std::string latencyText() const { return std::to_string(latencyMs_) + " ms"; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool connected_;
  int latencyMs_;
};

}  // namespace vx
