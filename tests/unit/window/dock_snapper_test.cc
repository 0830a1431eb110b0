// SPDX-License-Identifier: GPL-3.0-or-later
// Snapping a floating control to the nearest edge of its area with a
// 12-unit margin, keeping its place along that edge.
#include "app/services/desktop/dock_snapper.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vx {
namespace {

TEST(DockSnapper, SnapsToTheNearestEdgeAndKeepsTheMargin) {
  struct Case {
    const char* what;
    DockOffset position;
    DockSize size;
    DockSize area;
    DockPosition expected;
  };
  const DockSize s48{48, 48};
  const DockSize area{800, 600};
  // The expected edges fit signed distances from the control's centre. In the small area the
  // centre is (103, 53), 37 from the bottom and 47 from the right, so bottom wins. Beyond the
  // corner it is (814, 724), giving -14 to the right and -124 to the bottom; the lower value wins,
  // not the smaller magnitude. Where the area has no room, as in 150 - 200 - 12 = -62, the offset
  // falls back to the margin of 12.
  const Case cases[] = {
      {"centre of a square area: left wins the tie", {176, 176}, s48, {400, 400}, {DockEdge::left, {12, 176}}},
      {"near the left edge", {30, 250}, s48, area, {DockEdge::left, {12, 250}}},
      {"near the right edge", {700, 250}, s48, area, {DockEdge::right, {800 - 48 - 12, 250}}},
      {"near the top edge", {300, 20}, s48, area, {DockEdge::top, {300, 12}}},
      {"near the bottom edge", {300, 560}, s48, area, {DockEdge::bottom, {300, 600 - 48 - 12}}},
      {"dragged beyond the left border", {-100, -50}, s48, area, {DockEdge::left, {12, 12}}},
      {"dragged beyond the bottom-right corner", {790, 700}, s48, area, {DockEdge::bottom, {740, 540}}},
      {"right and bottom tie: right comes first", {752, 552}, s48, area, {DockEdge::right, {740, 540}}},
      {"area smaller than control plus margins", {3, 3}, {200, 100}, {150, 90}, {DockEdge::bottom, {12, 12}}},
      {"wide control near the top", {100, 30}, {300, 60}, area, {DockEdge::top, {100, 12}}},
  };
  for (const auto& c : cases) {
    DockPosition got = DockSnapper::snap(c.position, c.size, c.area);
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.toString();
  }
}

TEST(DockPosition, ComparesHashesAndPrintsByEdgeAndOffset) {
  DockPosition a{DockEdge::right, {740, 250.5}};
  DockPosition same{DockEdge::right, {740, 250.5}};
  DockPosition otherEdge{DockEdge::bottom, {740, 250.5}};
  DockPosition otherOffset{DockEdge::right, {740, 251}};
  EXPECT_EQ(a, same);
  EXPECT_NE(a, otherEdge);
  EXPECT_NE(a, otherOffset);
  // Equal positions must also hash alike, or the set would keep both a and same and hold four
  // entries.
  std::unordered_set<DockPosition> set{a, same, otherEdge, otherOffset};
  EXPECT_EQ(set.size(), 3u);
  // Whole numbers keep one decimal, so 740 prints as 740.0.
  EXPECT_EQ(a.toString(), "DockPosition(right, Offset(740.0, 250.5))");
}

}  // namespace
}  // namespace vx
