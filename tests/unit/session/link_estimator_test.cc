// SPDX-License-Identifier: GPL-3.0-or-later
// The host's send rate from receiver feedback: traces of reports (loss
// fraction, round trip) against the rate, frame rate and scale they lead to.
#include "app/services/session/link_estimator.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using Feedback = LinkEstimator::Feedback;

struct Step {
  Feedback feedback;
  int repeat;
  // Expected after the repeats: bounds on the rate (bit/s), the frame rate
  // and the scale; atLeast 0: the rate held where it was.
  std::int64_t atLeast, atMost;
  double fps, scale;
};

TEST(LinkEstimatorTest, FeedbackTracesDriveRateThenFrameRateThenSizeAndBack) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"a clean link stays at the ceiling", {{{0.0, 20.0}, 30, 12'000'000, 12'000'000, 30, 1.0}}},
      {"a 2 Mbit/s cap: the rate falls to what got through at once",
       {{{0.83, 40.0, 12'000'000}, 1, 1'800'000, 2'000'000, 30, 1.0},
        {{0.0, 40.0, 1'900'000}, 1, 1'900'000, 2'100'000, 30, 1.0}}},
      {"loss with the sent rate unknown: by half the loss, then the frame rate halves",
       {{{0.30, 40.0}, 3, 5'000'000, 8'000'000, 30, 1.0}, {{0.30, 40.0}, 12, 600'000, 1'199'999, 15, 1.0}}},
      {"loss that lasts: down to the floor, half the frame rate, half the size",
       {{{0.5, 60.0}, 30, 150'000, 150'000, 15, 2.0}}},
      {"light loss holds the rate", {{{0.5, 60.0}, 4, 1, 12'000'000, 30, 1.0}, {{0.05, 60.0}, 10, 0, 0, 0, 0}}},
      {"a queue filling: the round trip grows, the rate falls without any loss",
       {{{0.0, 30.0}, 1, 12'000'000, 12'000'000, 30, 1.0}, {{0.0, 400.0}, 10, 150'000, 2'500'000, 30, 1.0}}},
      {"recovery: clean reports bring everything back, each level with a margin",
       {{{0.5, 50.0}, 30, 150'000, 150'000, 15, 2.0},
        {{0.0, 50.0}, 19, 600'000, 749'999, 15, 2.0},
        {{0.0, 50.0}, 3, 750'000, 1'499'999, 15, 1.0},
        {{0.0, 50.0}, 40, 12'000'000, 12'000'000, 30, 1.0}}},
      {"an unknown round trip and a loss beyond 1 are taken as they can be",
       {{{7.0, std::nullopt}, 30, 150'000, 150'000, 15, 2.0}}},
  };
  for (const auto& c : cases) {
    LinkEstimator e(12'000'000, 30);
    std::int64_t heldAt = -1;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.atLeast == 0) heldAt = e.target().bitrate;
      for (int n = 0; n < s.repeat; ++n) e.update(s.feedback);
      const auto& t = e.target();
      if (s.atLeast == 0) {
        EXPECT_EQ(t.bitrate, heldAt) << c.name << ", step " << i;
        continue;
      }
      EXPECT_GE(t.bitrate, s.atLeast) << c.name << ", step " << i;
      EXPECT_LE(t.bitrate, s.atMost) << c.name << ", step " << i;
      EXPECT_EQ(t.maxFramerate, s.fps) << c.name << ", step " << i;
      EXPECT_EQ(t.scaleDown, s.scale) << c.name << ", step " << i;
    }
  }
}

}  // namespace
}  // namespace vx
