// SPDX-License-Identifier: GPL-3.0-or-later
// PNG encoding in memory with gdk-pixbuf's default options. Main thread.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vx::shell {

// The PNG bytes of the image, or nothing when encoding fails.
std::optional<std::vector<std::uint8_t>> EncodePng(GdkPixbuf* image);

// A PNG of straight (not premultiplied) RGBA pixels, rows of width * 4 bytes.
std::optional<std::vector<std::uint8_t>> EncodeRgbaPng(const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace vx::shell
