// SPDX-License-Identifier: GPL-3.0-or-later
// The host under GNOME Shell rather than mutter alone (the compositor of a
// GNOME session, with its overview, panel and screen-sharing indicator):
// headless GNOME Shell on a desktop of its own (tests/support/
// wayland_desktop.h), a blue Wayland test window, a real host engine on the
// shell's real input channel and a client engine through a real
// vexel-server. The shell starts in its overview; the viewer leaves it with
// Escape, as a supporter would, then sees the window and clicks and types
// into it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/loop.h"
#include "tests/support/real_session_pair.h"
#include "tests/support/scoped_env.h"
#include "tests/support/shell_input_channel.h"
#include "tests/support/wayland_desktop.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::runLoopUntil;

std::string lines(const test::ChildProcess& p) {
  std::string out;
  for (const auto& l : p.lines()) out += l + "\n";
  return out;
}

TEST(GnomeShellHost, TheViewerSeesAndControlsAWindowOnGnomeShell) {
  test::WaylandDesktop desktop;
  ASSERT_TRUE(desktop.start({"1280x720"}, test::WaylandDesktop::Compositor::gnomeShell));
  test::ScopedEnv env;
  desktop.adopt(env);
  test::ChildProcess window;
  ASSERT_TRUE(desktop.startClient(window, {std::string(VX_BUILD_DIR) + "/tests/test_wayland_window", "#0000ff"}));
  ASSERT_TRUE(window.waitForLine("ready", 30s)) << lines(window) << desktop.compositorLog();

  test::ShellInputChannel shell;
  test::RealSessionPair pair;
  test::RealSessionPair::Options options;
  options.hostInput = shell.channel();
  ASSERT_TRUE(pair.start(options));
  ASSERT_TRUE(pair.connect());
  SessionEngine& client = *pair.client->engine;
  ASSERT_TRUE(pair.framesOfSize(1280, 720)) << "no 1280x720 frame decoded";

  // Escape (HID 0x29) leaves the overview; the window gets the focus.
  client.key(0x29, std::nullopt, {}, true);
  client.key(0x29, std::nullopt, {}, false);
  ASSERT_TRUE(window.waitForLine("focus", 20s)) << lines(window);
  const auto blue = [&] {
    auto f = client.screenRenderer()->currentFrame();
    if (!f || f->width != 1280 || !f->pixels) return false;
    // Below the shell's top bar, away from the pointer.
    const std::uint8_t* p = f->pixels->data() + static_cast<std::size_t>(f->stride) * 650 + 100 * 4;
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  };
  EXPECT_TRUE(runLoopUntil(blue, 20s)) << "the window never showed in the video";

  client.mouseButton(MouseButton::left, true, 0.25, 0.5);
  client.mouseButton(MouseButton::left, false, 0.25, 0.5);
  EXPECT_TRUE(window.waitForLine("button 1 320 360", 15s)) << lines(window);
  client.key(0x0B, std::string("h"), {}, true);
  client.key(0x0B, std::string("h"), {}, false);
  client.key(0x0C, std::string("i"), {}, true);
  client.key(0x0C, std::string("i"), {}, false);
  EXPECT_TRUE(window.waitForLine("text hi", 15s)) << lines(window);
  if (HasFailure()) pair.printLog();
}

}  // namespace
}  // namespace vx
