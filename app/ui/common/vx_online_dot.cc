// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_online_dot.h"

#include <cmath>

#include "app/theme/vx_colors.h"

namespace vx {

VxOnlineDot::VxOnlineDot(bool online, double size) : online_(online), size_(size) {
  // Room for the halo around the dot: it is drawn outside the dot itself.
  const int extent = static_cast<int>(std::ceil(size + 2 * kHaloSpread));
  set_size_request(extent, extent);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  get_style_context()->add_class("vx-online-dot");
}

void VxOnlineDot::on_map() {
  Gtk::DrawingArea::on_map();
  // A widget can be mapped again after being hidden; shown_ limits this start to the first time.
  if (!shown_) {
    shown_ = true;
    if (online_) startPulse();
  }
}

void VxOnlineDot::setOnline(bool online) {
  if (online == online_) return;
  online_ = online;
  if (!online_) {
    anim_.stop();
    // kPulses is the resting value: it fails the halo test in on_draw, so no half-grown halo stays
    // behind.
    progress_ = kPulses;
  } else if (shown_) {
    startPulse();
  }
  queue_draw();
}

void VxOnlineDot::startPulse() {
  anim_.run(*this, 0.0, double(kPulses), kPulse * kPulses, VxCurves::linear, [this](double v) {
    progress_ = v;
    queue_draw();
  });
}

bool VxOnlineDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double cx = get_allocated_width() / 2.0;
  const double cy = get_allocated_height() / 2.0;
  const double r = size_ / 2;
  if (online_ && progress_ < kPulses) {
    // The fraction is the position within the current pulse: progress_ 1.25 gives phase 0.25, so
    // radius r + 2 and alpha 0.4125.
    const double phase = progress_ - std::floor(progress_);
    const VxColor g = VxColors::successGreen;
    cr->arc(cx, cy, r + kHaloSpread * phase, 0, 2 * M_PI);
    cr->set_source_rgba(g.r, g.g, g.b, 0.55 * (1 - phase));
    cr->fill();
  }
  const VxColor c = online_ ? VxColors::successGreen : VxColors::dotGrey;
  cr->arc(cx, cy, r, 0, 2 * M_PI);
  cr->set_source_rgba(c.r, c.g, c.b, 1);
  cr->fill();
  return true;
}

}  // namespace vx
