// SPDX-License-Identifier: GPL-3.0-or-later
// Cursor pixels: XFixes gives premultiplied ARGB, the image carries straight
// RGBA bytes.
#include "shell/cursor_image.h"

#include <gmock/gmock.h>

namespace vx::shell {
namespace {

// Feeds hand-computed pixels to CursorImageSource::StraightRgba and compares the resulting bytes.
// The first test converts one pixel per table row to check the arithmetic; the second converts
// four in one call to check that the output follows the order of the input.
struct PixelCase {
  const char* what;
  unsigned long argb;
  std::vector<std::uint8_t> rgba;
};

TEST(CursorImagePixels, PremultipliedArgbBecomesStraightRgba) {
  const PixelCase cases[] = {
      {"opaque is unchanged", 0xFF102030, {0x10, 0x20, 0x30, 0xFF}},
      {"transparent is unchanged", 0x00000000, {0, 0, 0, 0}},
      {"transparent keeps odd colour bytes", 0x00405060, {0x40, 0x50, 0x60, 0}},
      {"half alpha doubles", 0x80404040, {0x7F, 0x7F, 0x7F, 0x80}},  // 64 * 255 / 128 = 127
      {"integer division", 0x40102030, {0x3F, 0x7F, 0xBF, 0x40}},    // 16*255/64 = 63, 32->127, 48->191
      {"capped at 255", 0x10FF8011, {0xFF, 0xFF, 0xFF, 0x10}},
      {"upper bits of a long ignored", 0xFFFFFFFF00FF00FFUL, {0xFF, 0x00, 0xFF, 0x00}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.what);
    // In the capped row the red byte would be 0xFF * 255 / 0x10 = 4064, far beyond a byte, and the
    // blue one 0x11 * 255 / 0x10 = 270.
    EXPECT_EQ(CursorImageSource::StraightRgba(&c.argb, 1), c.rgba);
  }
}

TEST(CursorImagePixels, RowsKeepPixelOrder) {
  const unsigned long pixels[] = {0xFF010203, 0xFF040506, 0x00000000, 0xFFFFFFFF};
  EXPECT_THAT(CursorImageSource::StraightRgba(pixels, 4),
              ::testing::ElementsAre(1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 0, 255, 255, 255, 255));
}

}  // namespace
}  // namespace vx::shell
