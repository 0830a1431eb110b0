// SPDX-License-Identifier: GPL-3.0-or-later
// ProductRig: two devices as a person has them: a vexel-server on loopback
// and two real `vexel` programs, each with its own folders and its own X
// display (the host's screen can be covered by an input probe). A test
// looks at the programs the way assistive technology does (AT-SPI: buttons
// and texts by name) and acts through the X servers as a person would
// (XTest clicks and keys). Screenshots of the supporter's screen are saved
// as artefacts. Header-only: Xlib's macros come last. Main thread only.
#pragma once

#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/atspi_tree.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vexel_device.h"
#include "tests/support/x11_input_probe.h"
#include "tests/support/xvfb_display.h"
#include "tests/ui/ui_test_env.h"
// Last: Xlib's macros.
#include "tests/support/x_screen.h"

namespace vx::test {

using namespace std::chrono_literals;

// Waits until pred() holds, running the loop (child output keeps flowing).
inline bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 60s) {
  return runLoopUntil(
      [&] {
        if (pred()) return true;
        runLoopFor(100ms);
        return false;
      },
      limit);
}

inline void savePng(const ScreenImage& image, const std::string& path) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, image.width, image.height);
  surface->flush();
  unsigned char* data = surface->get_data();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      *reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * surface->get_stride() + x * 4) =
          image.at(x, y);
  surface->mark_dirty();
  surface->write_to_png(path);
}

// One device's program, seen and driven on its own display.
class DeviceView {
 public:
  DeviceView(VexelDevice& device, const std::string& display) : device_(device), screen_(display) {}

  XScreen& screen() { return screen_; }
  AtspiNode& app() {
    if (!app_) app_ = AtspiTree::application(device_.process().pid(), 30s);
    return app_;
  }
  void forget() { app_ = AtspiNode(); }

  std::optional<AtspiNode> find(const AtspiTree::Match& match) { return AtspiTree::find(app(), match); }
  // A showing widget, waited for.
  std::optional<AtspiNode> waitFor(const AtspiTree::Match& match, std::chrono::milliseconds limit = 30s) {
    std::optional<AtspiNode> found;
    test::waitFor(
        [&] {
          found = find(match);
          return found.has_value();
        },
        limit);
    return found;
  }
  std::optional<AtspiNode> button(const std::string& name, std::chrono::milliseconds limit = 30s) {
    return waitFor(AtspiTree::roleAndName("push button", name), limit);
  }
  std::optional<AtspiNode> label(const std::string& text, std::chrono::milliseconds limit = 30s) {
    return waitFor(AtspiTree::textEquals(text), limit);
  }
  // Clicks a widget in its middle, as a person does.
  bool click(const AtspiNode& node) {
    auto b = node.box();
    if (!b || b->width <= 0) return false;
    screen_.click(b->centerX(), b->centerY());
    return true;
  }
  bool clickButton(const std::string& name, std::chrono::milliseconds limit = 30s) {
    auto b = button(name, limit);
    return b && click(*b);
  }

 private:
  VexelDevice& device_;
  XScreen screen_;
  AtspiNode app_;
};

class ProductRig {
 public:
  explicit ProductRig(std::string lang) : lang_(std::move(lang)) {}

  void SetUpServer() {
    ASSERT_TRUE(hostDisplay.ready()) << hostDisplay.error();
    ASSERT_TRUE(clientDisplay.ready()) << clientDisplay.error();
    ASSERT_TRUE(server.start({"--db=" + dir.file("vexel.db")}));
  }

  // Starts the host with a permanent password; returns its ID.
  std::string startHost(const Json& extraSettings = Json::object(), const std::string& password = kPassword) {
    Json settings{{"locale", lang_}};
    for (auto it = extraSettings.begin(); it != extraSettings.end(); ++it) settings[it.key()] = it.value();
    host.presetSettings(settings);
    host.provision({{"permanent_password", password}});
    EXPECT_TRUE(host.start(server, hostDisplay.name()));
    auto registered = server.waitForLine("device registered: ", 30s);
    EXPECT_TRUE(registered) << "the host never registered";
    if (!registered) return {};
    // "device registered: #1 123456789 (new)"
    return registered->substr(registered->find(' ', registered->find('#')) + 1, 9);
  }
  void startClient(const std::string& link) {
    client.presetSettings({{"locale", lang_}});
    ASSERT_TRUE(client.start(server, clientDisplay.name(), {link}));
    clientView.forget();
  }
  void freezeHost(bool frozen) { kill(host.process().pid(), frozen ? SIGSTOP : SIGCONT); }

  // Screenshots wait out the entrance animations (at most 420 ms).
  std::string shot(const std::string& name) {
    runLoopFor(500ms);
    const std::string path = artifactDir() + "/product_" + name + "_" + lang_ + ".png";
    savePng(clientView.screen().grab(), path);
    return path;
  }
  std::string hostShot(const std::string& name) {
    runLoopFor(500ms);
    const std::string path = artifactDir() + "/product_" + name + "_" + lang_ + ".png";
    savePng(hostView.screen().grab(), path);
    return path;
  }
  bool en() const { return lang_ == "en"; }
  const std::string& lang() const { return lang_; }

  static constexpr const char* kPassword = "unattended-42";

  std::string lang_;
  TempDir dir;
  ServerProcess server;
  XvfbDisplay hostDisplay{1920, 1080};
  XvfbDisplay clientDisplay{1600, 1000};
  VexelDevice host{"host"};
  VexelDevice client{"client"};
  DeviceView hostView{host, hostDisplay.name()};
  DeviceView clientView{client, clientDisplay.name()};
};

}  // namespace vx::test
