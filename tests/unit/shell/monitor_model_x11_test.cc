// SPDX-License-Identifier: GPL-3.0-or-later
// One monitor list for input, capture and screenshots: against the real X
// server, the input channel's screens, the capture's screens and the shared
// reading agree on every monitor's index and rectangle, with two XRandR
// monitors and with only the X server's own (the whole screen).
#include "tests/unit/shell/x11_test_client.h"

#include <gmock/gmock.h>

#include "app/services/webrtc/gst/x11_screens.h"
#include "runtime/x11_monitors.h"

namespace vx::rt {
void PrintTo(const X11Monitor& m, std::ostream* os) {
  *os << m.name << " " << m.width << "x" << m.height << "+" << m.x << "+" << m.y << (m.primary ? " primary" : "");
}
}  // namespace vx::rt

namespace vx::test {
namespace {

class MonitorModelTest : public X11ChannelTest {};

TEST_F(MonitorModelTest, InputAndCaptureSeeTheSameMonitorsInTheSameOrder) {
  struct Case {
    const char* what;
    bool twoMonitors;
    // What the shared reading must give; none: one monitor, the whole screen
    // (as the X server names it).
    std::optional<std::vector<rt::X11Monitor>> expected;
  };
  const std::vector<Case> cases{
      {"two XRandR monitors", true,
       std::vector<rt::X11Monitor>{{"LEFT", 0, 0, 960, 1080, true}, {"RIGHT", 960, 0, 960, 1080, false}}},
      {"the X server's own monitor", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.twoMonitors)
      defineTwoMonitors();
    else
      deleteMonitors();

    const auto shared = rt::readX11Monitors(dpy_);
    if (c.expected) {
      EXPECT_EQ(shared, *c.expected);
    } else {
      ASSERT_EQ(shared.size(), 1u);
      EXPECT_EQ(shared[0].x, 0);
      EXPECT_EQ(shared[0].y, 0);
      EXPECT_EQ(shared[0].width, screenWidth_);
      EXPECT_EQ(shared[0].height, screenHeight_);
    }

    EXPECT_EQ(webrtc::gst::X11Screens::monitors(), shared) << "the capture's list";

    // A fresh channel, so that its 3 s cache holds this case's list.
    shell::InputChannel channel([] { return std::int64_t{0}; });
    std::optional<rt::MethodResult> r;
    channel.handle("listScreens", {}, [&](rt::MethodResult a) { r = std::move(a); });
    ASSERT_TRUE(r && r->ok());
    const auto& screens = *r->value.asList();
    ASSERT_EQ(screens.size(), shared.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
      const auto& s = *screens[i].asMap();
      const auto& m = shared[i];
      EXPECT_EQ(s.at("index"), rt::Value(static_cast<std::int64_t>(i)));
      EXPECT_EQ(s.at("x"), rt::Value(m.x)) << "input " << i;
      EXPECT_EQ(s.at("y"), rt::Value(m.y)) << "input " << i;
      EXPECT_EQ(s.at("width"), rt::Value(m.width)) << "input " << i;
      EXPECT_EQ(s.at("height"), rt::Value(m.height)) << "input " << i;
      EXPECT_EQ(s.at("primary"), rt::Value(m.primary)) << "input " << i;
    }
  }
}

TEST(MonitorModel, NoDisplayGivesNoMonitor) { EXPECT_TRUE(rt::readX11Monitors(nullptr).empty()); }

}  // namespace
}  // namespace vx::test
