// SPDX-License-Identifier: GPL-3.0-or-later
// The real `vexel` program hosting on GNOME Wayland, as a supporter meets
// it: the host runs in the background on a headless mutter desktop of its own
// (tests/support/wayland_desktop.h) with a red full-screen Wayland window,
// unattended (a permanent password, nobody at the host); the supporter's
// `vexel` runs on an X display of its own and is started with a link
// carrying the host's ID and password. Through the real vexel-server: the
// supporter sees the host's window in the view, and a click and typed text
// in the view reach that window without any dialog on the host.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/wayland_desktop.h"
#include "tests/ui/product/product_rig.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

constexpr std::uint32_t kWindowRed = 0xFF0000;

std::string lines(const test::ChildProcess& p) {
  std::string out;
  for (const auto& l : p.lines()) out += l + "\n";
  return out;
}

TEST(WaylandHostProduct, TheSupporterControlsAGnomeWaylandHostWithoutADialog) {
  test::WaylandDesktop desktop;
  ASSERT_TRUE(desktop.start({"1280x720"}));
  test::ChildProcess window;
  ASSERT_TRUE(desktop.startClient(window, {std::string(VX_BUILD_DIR) + "/tests/test_wayland_window", "#ff0000"}));
  ASSERT_TRUE(window.waitForLine("ready", 30s)) << lines(window);

  test::TempDir dir;
  test::ServerProcess server;
  ASSERT_TRUE(server.start({"--db=" + dir.file("vexel.db")}));
  test::XvfbDisplay clientDisplay{1600, 1000};
  ASSERT_TRUE(clientDisplay.ready()) << clientDisplay.error();

  // The host is a program of the Wayland desktop; its own folders stay its own.
  std::vector<std::pair<std::string, std::string>> waylandEnv;
  for (const auto& [name, value] : desktop.environment()) {
    if (name.rfind("XDG_", 0) == 0 && name != "XDG_RUNTIME_DIR" && name != "XDG_SESSION_TYPE" &&
        name != "XDG_CURRENT_DESKTOP")
      continue;
    if (name == "HOME") continue;
    waylandEnv.emplace_back(name, value);
  }
  test::VexelDevice host{"host"};
  host.presetSettings({{"locale", "en"}, {"mini_when_hosted", false}});
  host.provision({{"permanent_password", test::ProductRig::kPassword}});
  ASSERT_TRUE(host.start(server, "", {"--background"}, waylandEnv));
  auto registered = server.waitForLine("device registered: ", 30s);
  ASSERT_TRUE(registered) << "the host never registered:\n" << lines(host.process());
  const std::string hostId = registered->substr(registered->find(' ', registered->find('#')) + 1, 9);

  test::VexelDevice client{"client"};
  client.presetSettings({{"locale", "en"}});
  ASSERT_TRUE(client.start(server, clientDisplay.name(), {"vexel://" + hostId + "?pw=" + test::ProductRig::kPassword}));
  test::DeviceView view{client, clientDisplay.name()};
  auto ok = view.button("OK", 60s);
  ASSERT_TRUE(ok) << "no fingerprint dialog; the host said:\n" << lines(host.process());
  view.click(*ok);

  std::optional<test::ScreenRect> video;
  ASSERT_TRUE(waitFor(
      [&] {
        video = view.screen().grab().find(kWindowRed, 40, 100000);
        return video.has_value();
      },
      60s))
      << "the host's Wayland window never appeared in the view; the host said:\n"
      << lines(host.process());

  test::savePng(view.screen().grab(), test::artifactDir() + "/product_wayland_host_en.png");

  // A click in the middle of the view reaches the window near its middle.
  ASSERT_TRUE(window.waitForLine("focus", 20s)) << lines(window);
  view.screen().click(video->centerX(), video->centerY());
  auto press = window.waitForLine("button 1 ", 20s);
  ASSERT_TRUE(press) << "no click reached the host's window:\n" << lines(window);
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(press->c_str(), "button 1 %d %d", &x, &y), 2) << *press;
  EXPECT_NEAR(x, 640, 12);
  EXPECT_NEAR(y, 360, 12);

  view.screen().type("hi 42");
  EXPECT_TRUE(window.waitForLine("text hi 42", 20s)) << lines(window);
}

}  // namespace
}  // namespace vx
