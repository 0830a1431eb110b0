// SPDX-License-Identifier: GPL-3.0-or-later
// ScreenRect: a rectangle of a device's screen in pixels, as the product
// tests find widgets and colours on it. Plain value; any thread.
#pragma once

namespace vx::test {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int centerX() const { return x + width / 2; }
  int centerY() const { return y + height / 2; }
};

}  // namespace vx::test
