// SPDX-License-Identifier: GPL-3.0-or-later
// Which desktop the host runs on (the environment, and on Wayland mutter's
// interfaces), and the compositor's monitor layout read from its
// DisplayConfig state.
#include "runtime/desktop_session.h"

#include <gtest/gtest.h>

#include "runtime/mutter_host.h"

namespace vx::rt {
namespace {

// Feeds hand-written inputs to the classifier and the layout parser, so no compositor or bus has
// to be running. The classification table pairs environment strings and interface versions with
// the expected kind. The layout test builds a GVariant from text with displayState(), parses it,
// and releases it before looking at the monitors, which therefore must not depend on it. The other
// tests pass null or a value of another type and expect an empty answer.
TEST(DesktopSession, TheEnvironmentAndMuttersInterfacesDecideTheKind) {
  const MutterInterfaces gnome{1, 4};
  const MutterInterfaces none{};
  struct Case {
    const char* what;
    DesktopEnvironment env;
    MutterInterfaces mutter;
    DesktopKind kind;
  };
  // A session type outranks the displays: "wayland" with ":0" is still Wayland. Without a type an
  // X display wins, so "wayland-1" beside ":0" gives x11. GNOME needs both interfaces, which is
  // why {1, 0} falls to otherWayland.
  const Case cases[] = {
      {"X11 session", {"x11", "", ":0"}, none, DesktopKind::x11},
      {"X display without a session type", {"", "", ":1"}, none, DesktopKind::x11},
      {"GNOME Wayland", {"wayland", "wayland-0", ""}, gnome, DesktopKind::gnomeWayland},
      {"XWayland client of GNOME Wayland", {"wayland", "wayland-0", ":0"}, gnome, DesktopKind::gnomeWayland},
      {"Wayland without mutter", {"wayland", "wayland-0", ""}, none, DesktopKind::otherWayland},
      {"only one of mutter's interfaces",
       {"wayland", "wayland-0", ""},
       MutterInterfaces{1, 0},
       DesktopKind::otherWayland},
      {"Wayland display without session type", {"", "wayland-1", ""}, gnome, DesktopKind::gnomeWayland},
      {"both displays, no session type", {"", "wayland-1", ":0"}, gnome, DesktopKind::x11},
      {"tty", {"tty", "", ""}, none, DesktopKind::none},
      {"nothing", {"", "", ""}, gnome, DesktopKind::none},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyDesktop(c.env, c.mutter), c.kind) << c.what;
}

TEST(DesktopSession, ProbingWithoutABusFindsNothing) { EXPECT_FALSE(probeMutterInterfaces(nullptr).present()); }

// The text must match the full type string. A slip in it is reported as a test failure and gives
// null, so callers check the result; otherwise they own a reference and must unref it.
GVariant* displayState(const char* text) {
  GError* error = nullptr;
  GVariant* v = g_variant_parse(G_VARIANT_TYPE("(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"), text,
                                nullptr, nullptr, &error);
  if (error) ADD_FAILURE() << error->message;
  g_clear_error(&error);
  return v;
}

TEST(DesktopSession, TheLayoutListsLogicalMonitorsWithTheirCurrentModes) {
  // Two monitors side by side, the second primary; DP-1 has two modes.
  GVariant* state = displayState(
      "(uint32 3,"
      " [(('DP-1', 'ACME', 'Wide 27', '1'), [('2560x1440', 2560, 1440, 60.0, 1.0, [1.0], {}),"
      "                                       ('1920x1080', 1920, 1080, 60.0, 1.0, [1.0], {'is-current': <true>})], {}),"
      "  (('Meta-0', '', '', ''), [('1280x720', 1280, 720, 60.0, 1.0, [1.0], {'is-current': <true>})], {})],"
      " [(0, 0, 1.0, uint32 0, false, [('DP-1', 'ACME', 'Wide 27', '1')], @a{sv} {}),"
      "  (1920, 0, 1.0, uint32 0, true, [('Meta-0', '', '', '')], @a{sv} {})],"
      " @a{sv} {})");
  ASSERT_NE(state, nullptr);
  // DP-1 lists 2560x1440 first, but only its 1920x1080 mode carries is-current, so 1920 by 1080 is
  // expected.
  const auto monitors = parseMutterDisplayState(state);
  g_variant_unref(state);
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].connector, "DP-1");
  EXPECT_EQ(monitors[0].name, "ACME Wide 27");
  EXPECT_EQ(monitors[0].width, 1920);
  EXPECT_EQ(monitors[0].height, 1080);
  EXPECT_FALSE(monitors[0].primary);
  EXPECT_EQ(monitors[1].connector, "Meta-0");
  // With vendor and product both empty there is nothing to join, and the connector serves as the
  // name.
  EXPECT_EQ(monitors[1].name, "Meta-0");
  EXPECT_EQ(monitors[1].x, 1920);
  EXPECT_EQ(monitors[1].width, 1280);
  EXPECT_TRUE(monitors[1].primary);
}

TEST(DesktopSession, AStateOfAnotherShapeGivesNoMonitors) {
  // g_variant_new returns a floating reference; sinking it makes the unref below release the value
  // properly.
  GVariant* other = g_variant_ref_sink(g_variant_new("(u)", 1u));
  EXPECT_TRUE(parseMutterDisplayState(other).empty());
  g_variant_unref(other);
  EXPECT_TRUE(parseMutterDisplayState(nullptr).empty());
}

}  // namespace
}  // namespace vx::rt
