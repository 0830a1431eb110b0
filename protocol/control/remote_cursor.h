// SPDX-License-Identifier: GPL-3.0-or-later
// RemoteCursor: the host's current cursor image as the client draws it over
// the remote screen. `sw` is the width of the host's selected screen in
// pixels (0 when the host did not say), used to scale the image to the
// displayed size. Plain value; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace vx {

struct RemoteCursor {
  // PNG image of the cursor.
  std::vector<std::uint8_t> png;
  // Image size and hot spot, in pixels.
  std::int64_t w = 0;
  std::int64_t h = 0;
  std::int64_t hx = 0;
  std::int64_t hy = 0;
  std::int64_t sw = 0;

  friend bool operator==(const RemoteCursor&, const RemoteCursor&) = default;
};

}  // namespace vx
