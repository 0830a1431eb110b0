// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_pop_in.h"

namespace vx {

VxPopIn::VxPopIn(Gtk::Widget& content) : VxAnimatedBin(content) {}

void VxPopIn::on_map() {
  VxAnimatedBin::on_map();
  if (started_) return;
  started_ = true;
  anim_.run(*this, 0.0, 1.0, kDuration, VxCurves::easeOutCubic, [this](double v) {
    set_opacity(v);
    setScale(0.96 + 0.04 * v);
  });
}

}  // namespace vx
