// SPDX-License-Identifier: GPL-3.0-or-later
// DockSnapper: where a floating control snaps to when released: the nearest
// edge of its area, keeping its place along that edge and a 12-unit margin
// from every border. Pure computation.
#pragma once

#include "app/services/desktop/dock_position.h"

namespace vx {

class DockSnapper {
 public:
  static constexpr double kMargin = 12;

  // position: the control's top-left corner; size: the control's size;
  // area: the size of the region it moves in.
  static DockPosition snap(DockOffset position, DockSize size, DockSize area);
};

}  // namespace vx
