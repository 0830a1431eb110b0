// SPDX-License-Identifier: GPL-3.0-or-later
// VxOnlineDot: a dot of the given diameter: dot grey when offline, success
// green when online with a pulsing halo (a shadow whose spread grows from 0
// to 8 units while its green fades from 55 % to 0 %, 2200 ms per pulse). The
// halo pulses 3 times when the dot is first shown online and 3 times on
// every change from offline to online, then rests; going offline stops it at
// once. With reduced motion the halo does not pulse. Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>

#include "app/theme/vx_transitions.h"

namespace vx {

class VxOnlineDot : public Gtk::DrawingArea {
 public:
  static constexpr std::chrono::milliseconds kPulse{2200};
  static constexpr int kPulses = 3;
  static constexpr double kHaloSpread = 8;

  VxOnlineDot(bool online, double size);

  void setOnline(bool online);
  bool online() const { return online_; }
  bool pulsing() const { return anim_.running(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;

 private:
  void startPulse();

  bool online_;
  double size_;
  bool shown_ = false;
  double progress_ = kPulses;
  VxAnimation anim_;
};

}  // namespace vx
