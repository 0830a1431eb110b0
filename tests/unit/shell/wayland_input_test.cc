// SPDX-License-Identifier: GPL-3.0-or-later
// The GNOME Wayland input path without a compositor: where a normalised
// position lands on the stream, and that nothing is sent or kept while no
// remote-desktop session runs.
#include "shell/wayland_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vx::shell {
namespace {

TEST(WaylandInput, PositionsMapOntoTheStreamAndStayOnIt) {
  struct Case {
    double v;
    int size;
    double pixel;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c :
       {Case{0, 1280, 0}, Case{1, 1280, 1279}, Case{0.25, 1280, 320}, Case{0.5, 720, 360}, Case{-0.5, 1280, 0},
        Case{2, 720, 719}, Case{inf, 720, 719}, Case{-inf, 720, 0}, Case{0.5, 1, 0}, Case{0.5, 0, 0}})
    EXPECT_EQ(WaylandInput::streamCoordinate(c.v, c.size), c.pixel) << c.v << " of " << c.size;
}

TEST(WaylandInput, WithoutASessionNothingIsInjectedOrHeld) {
  // A bus nobody listens on: no session can run there.
  WaylandInput input(std::make_shared<rt::MutterHost>("unix:path=/nonexistent/bus"));
  EXPECT_FALSE(input.canInject());
  input.move(0.5, 0.5);
  input.button(0.5, 0.5, "left", true);
  input.key(0x04, "a", {}, true);
  input.wheel(0.5, 0.5, 0, 400);
  input.releaseAll();
  EXPECT_FALSE(input.canInject());
  EXPECT_TRUE(input.listScreens().asList()->empty());
}

}  // namespace
}  // namespace vx::shell
