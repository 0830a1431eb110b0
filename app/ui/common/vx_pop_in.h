// SPDX-License-Identifier: GPL-3.0-or-later
// VxPopIn: entrance of a panel: on first display the content fades in from
// transparent and scales from 0.96 to 1.0 over 220 ms (ease-out-cubic). With
// reduced motion the content is shown as is. Main thread only.
#pragma once

#include "app/theme/vx_animated_bin.h"
#include "app/theme/vx_transitions.h"

namespace vx {

class VxPopIn : public VxAnimatedBin {
 public:
  static constexpr std::chrono::milliseconds kDuration{220};

  explicit VxPopIn(Gtk::Widget& content);

  bool animating() const { return anim_.running(); }

 protected:
  void on_map() override;

 private:
  bool started_ = false;
  VxAnimation anim_;
};

}  // namespace vx
