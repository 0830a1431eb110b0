// SPDX-License-Identifier: GPL-3.0-or-later
// Which frames of a screen capture go on to the encoder: a trace of frames
// (time, screen changed, key frame asked for) against the expected verdicts.
#include "app/services/webrtc/gst/screen_change_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx::webrtc::gst {
namespace {

struct Frame {
  std::int64_t ms;
  bool changed;
  bool keyFrame;
  bool passes;
};

TEST(ScreenChangeGatePolicyTest, FramesPassWhileTheScreenChangesThenOncePerSecond) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"a still screen from the start: the first tail, then one a second",
       {{0, false, false, true},
        {400, false, false, true},
        {533, false, false, false},
        {1366, false, false, false},
        {1400, false, false, true},
        {2000, false, false, false},
        {2400, false, false, true}}},
      {"motion, the tail that sharpens the still picture, then quiet",
       {{0, true, false, true},
        {5000, true, false, true},
        {5033, false, false, true},
        {5500, false, false, true},
        {5533, false, false, false},
        {6466, false, false, false},
        {6500, false, false, true}}},
      {"a key frame asked for on a still screen passes the next frame at once",
       {{0, false, false, true},
        {600, false, false, false},
        {633, false, true, true},
        {666, false, false, false},
        {1633, false, false, true}}},
      {"a change after a long still time passes at once",
       {{0, false, false, true}, {9000, false, false, true}, {9100, false, false, false}, {9133, true, false, true}}},
  };
  for (const auto& c : cases) {
    ScreenChangeGate::Policy policy;
    for (const auto& f : c.frames)
      EXPECT_EQ(policy.pass(f.ms * 1000, f.changed, f.keyFrame), f.passes) << c.name << ", frame at " << f.ms << " ms";
  }
}

}  // namespace
}  // namespace vx::webrtc::gst
