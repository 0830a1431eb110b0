// WaylandDesktop: a GNOME Wayland desktop of its own for the host tests: a
// private D-Bus session bus and runtime folder, PipeWire and WirePlumber, and
// a headless mutter (software rendering, virtual monitors), as a GNOME
// session has them. start() fails with the reason when a program is missing
// (scripts/install-deps installs them). Everything started is ended by its id
// when the object goes, helpers the bus started on its own included. Main
// thread; drives the loop.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vx::test {

class WaylandDesktop {
 public:
  WaylandDesktop() = default;
  ~WaylandDesktop();
  WaylandDesktop(const WaylandDesktop&) = delete;
  WaylandDesktop& operator=(const WaylandDesktop&) = delete;

  // monitors: "WxH" of each virtual monitor, in the compositor's order.
  ::testing::AssertionResult start(const std::vector<std::string>& monitors = {"1280x720"});

  // The variables a process of this desktop has (bus, runtime folder,
  // Wayland display, session type, a home of its own).
  std::vector<std::pair<std::string, std::string>> environment() const;
  const std::string& busAddress() const { return busAddress_; }

  // Starts a Wayland client of the desktop.
  bool startClient(ChildProcess& child, const std::vector<std::string>& argv) const;
  int compositorPid() const { return mutter_.pid(); }
  // The compositor's output so far, for failure messages.
  std::string compositorLog() const;

 private:
  void endHelpers();

  TempDir dir_;
  std::string runtimeDir_;
  std::string busAddress_;
  std::string display_ = "wayland-vexel-test";
  ChildProcess bus_;
  ChildProcess pipewire_;
  ChildProcess wireplumber_;
  ChildProcess mutter_;
};

}  // namespace vx::test
