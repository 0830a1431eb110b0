// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/ui/session/view_geometry.h"

namespace vx {
namespace {

// Checks how ViewGeometry places a video inside a view and turns view points into positions from 0
// to 1 on the video. layout() has to come first, as it computes the origin and size that
// normalize() relies on. By default the video is scaled to fit with its aspect kept, and with
// actualSize it keeps its own size. Points in the bars or outside the view have no position on the
// video.
TEST(ViewGeometry, LetterboxesTheVideoAndKeepsItsAspect) {
  struct Case {
    ViewSize viewport;
    int videoWidth, videoHeight;
    ViewPoint origin;
    ViewSize size;
  };
  // In the second row the height limits the scale: 400 * 1920 / 1080 = 711.11 wide, which leaves
  // (1000 - 711.11) / 2 = 144.44 on each side. A video with either dimension 0 fills the whole
  // view.
  const Case cases[] = {
      {{1000, 1000}, 1920, 1080, {0, 218.75}, {1000, 562.5}},           // bars above and below
      {{1000, 400}, 1920, 1080, {144.4444444, 0}, {711.1111111, 400}},  // bars left and right
      {{1920, 1080}, 1920, 1080, {0, 0}, {1920, 1080}},
      {{800, 600}, 0, 0, {0, 0}, {800, 600}},  // no frame yet: the whole view
      {{800, 600}, 1920, 0, {0, 0}, {800, 600}},
  };
  for (const auto& c : cases) {
    ViewGeometry g;
    g.layout(c.viewport, c.videoWidth, c.videoHeight);
    // The expected values are rounded to seven decimals, so the tolerance is wider than the 1e-9
    // used for normalized points.
    EXPECT_NEAR(g.contentOrigin().x, c.origin.x, 1e-6) << c.videoWidth << "x" << c.videoHeight;
    EXPECT_NEAR(g.contentOrigin().y, c.origin.y, 1e-6);
    EXPECT_NEAR(g.contentSize().width, c.size.width, 1e-6);
    EXPECT_NEAR(g.contentSize().height, c.size.height, 1e-6);
  }
}

TEST(ViewGeometry, AtActualSizeTheVideoKeepsItsSizeCentredWhenSmaller) {
  struct Case {
    ViewSize viewport;
    int videoWidth, videoHeight;
    ViewPoint origin;
    ViewSize size;
  };
  // In the second row the free space is shared equally: (2000 - 1920) / 2 = 40 and (1200 - 1080) /
  // 2 = 60.
  const Case cases[] = {
      {{1920, 1080}, 1920, 1080, {0, 0}, {1920, 1080}},
      {{2000, 1200}, 1920, 1080, {40, 60}, {1920, 1080}},  // smaller: centred
      {{2560, 1440}, 2560, 1440, {0, 0}, {2560, 1440}},    // the view as large as the video (it scrolls)
      {{800, 600}, 0, 0, {0, 0}, {800, 600}},
  };
  for (const auto& c : cases) {
    ViewGeometry g;
    g.layout(c.viewport, c.videoWidth, c.videoHeight, /*actualSize=*/true);
    EXPECT_NEAR(g.contentOrigin().x, c.origin.x, 1e-6) << c.viewport.width;
    EXPECT_NEAR(g.contentOrigin().y, c.origin.y, 1e-6);
    EXPECT_NEAR(g.contentSize().width, c.size.width, 1e-6);
    EXPECT_NEAR(g.contentSize().height, c.size.height, 1e-6);
  }
  ViewGeometry g;
  g.layout({2560, 1440}, 2560, 1440, true);
  // Normalizing works the same at actual size: 1280 / 2560 = 0.5 and 360 / 1440 = 0.25.
  ASSERT_TRUE(g.normalize({1280, 360}).has_value());
  EXPECT_NEAR(g.normalize({1280, 360})->x, 0.5, 1e-9);
  EXPECT_NEAR(g.normalize({1280, 360})->y, 0.25, 1e-9);
}

TEST(ViewGeometry, NormalizesOnlyPointsOnTheVideo) {
  ViewGeometry g;
  g.layout({1000, 1000}, 1920, 1080);
  struct Case {
    ViewPoint local;
    std::optional<ViewPoint> normalized;
  };
  // The video covers y from 218.75 to 781.25. A point exactly on an edge still counts, while 781.3
  // is already outside.
  const Case cases[] = {
      {{500, 100}, std::nullopt},                                         // in the bar above the video
      {{500, 500}, ViewPoint{0.5, 0.5}}, {{0, 218.75}, ViewPoint{0, 0}},  // both edges belong to the video
      {{1000, 781.25}, ViewPoint{1, 1}}, {{500, 781.3}, std::nullopt},   {{-0.1, 500}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto n = g.normalize(c.local);
    ASSERT_EQ(n.has_value(), c.normalized.has_value()) << c.local.x << "," << c.local.y;
    // Both sides are empty at this point, so there are no coordinates to compare.
    if (!n) continue;
    EXPECT_NEAR(n->x, c.normalized->x, 1e-9);
    EXPECT_NEAR(n->y, c.normalized->y, 1e-9);
  }
}

TEST(ViewGeometry, NothingIsNormalizedBeforeTheFirstLayoutOrInAnEmptyView) {
  ViewGeometry g;
  EXPECT_FALSE(g.normalize({0, 0}));
  // An empty view gives the video no area, so even its corner point must yield no position rather
  // than a division by zero.
  g.layout({0, 0}, 1920, 1080);
  EXPECT_FALSE(g.normalize({0, 0}));
}

}  // namespace
}  // namespace vx
