// SPDX-License-Identifier: GPL-3.0-or-later
// WaylandDesktop: a GNOME Wayland desktop of its own for the host tests: a
// private D-Bus session bus and runtime folder, PipeWire and WirePlumber, and
// a headless mutter or GNOME Shell (software rendering, virtual monitors), as a GNOME
// session has them. start() fails with the reason when a program is missing
// (scripts/install-deps installs them). Everything started is ended by its id
// when the object goes, helpers the bus started on its own included. Main
// thread; drives the loop.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/gobject_ptr.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vx::test {

class WaylandDesktop {
 public:
  WaylandDesktop() = default;
  ~WaylandDesktop();
  WaylandDesktop(const WaylandDesktop&) = delete;
  WaylandDesktop& operator=(const WaylandDesktop&) = delete;

  // The compositor: mutter alone, or GNOME Shell (mutter with the shell's
  // overview, panel and indicators, as a GNOME session runs it).
  enum class Compositor { mutter, gnomeShell };

  // monitors: "WxH" of each virtual monitor, in the compositor's order.
  ::testing::AssertionResult start(const std::vector<std::string>& monitors = {"1280x720"},
                                   Compositor compositor = Compositor::mutter);

  // The variables a process of this desktop has (bus, runtime folder,
  // Wayland display, session type, a home of its own).
  std::vector<std::pair<std::string, std::string>> environment() const;
  const std::string& busAddress() const { return busAddress_; }

  // Makes this process a program of the desktop, as the host is in a GNOME
  // Wayland session: its bus, runtime folder and session type go into `env`
  // (the toolkit stays on the X server: GDK ends a process whose Wayland
  // display goes away), and the process's shared session-bus connection,
  // now on this desktop's bus, no longer ends the program when that bus goes.
  void adopt(ScopedEnv& env);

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
  ChildProcess systemBus_;
  ChildProcess pipewire_;
  ChildProcess wireplumber_;
  ChildProcess mutter_;
  GObjectPtr<GDBusConnection> sharedBus_;
};

}  // namespace vx::test
