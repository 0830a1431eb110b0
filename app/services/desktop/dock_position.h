// SPDX-License-Identifier: GPL-3.0-or-later
// DockEdge and DockPosition: where a small floating control sits, the edge of
// its area it sticks to and its top-left corner, in logical units. Values.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vx {

enum class DockEdge { left, right, top, bottom };

const char* dockEdgeName(DockEdge edge);

struct DockOffset {
  double x = 0;
  double y = 0;
  bool operator==(const DockOffset&) const = default;
};

struct DockSize {
  double width = 0;
  double height = 0;
  bool operator==(const DockSize&) const = default;
};

struct DockPosition {
  DockEdge edge = DockEdge::left;
  DockOffset offset;

  bool operator==(const DockPosition&) const = default;
  std::size_t hash() const;
  // "DockPosition(left, Offset(12.0, 40.0))"
  std::string toString() const;
};

}  // namespace vx

template <>
struct std::hash<vx::DockPosition> {
  std::size_t operator()(const vx::DockPosition& p) const { return p.hash(); }
};
