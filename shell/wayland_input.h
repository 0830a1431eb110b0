// SPDX-License-Identifier: GPL-3.0-or-later
// The input channel on GNOME Wayland: the viewer's pointer and keys go into
// the compositor's remote-desktop session whose stream shows the monitor
// being shared (rt::MutterHost), as absolute motion on that stream, evdev
// buttons, wheel steps and evdev key codes; characters that the viewer's key
// does not give go in as keysyms. The monitor list is the compositor's
// layout. Without a running session (no capture yet) input does nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/channel_value.h"
#include "runtime/mutter_host.h"

namespace vx::shell {

class WaylandInput {
 public:
  explicit WaylandInput(std::shared_ptr<rt::MutterHost> host);

  // The same maps as the X11 list: index, name, width, height, primary, x, y.
  rt::Value listScreens();
  void select(std::int32_t index) { selected_ = index; }
  // A running session to inject into.
  bool canInject();
  const std::shared_ptr<rt::MutterHost>& host() const { return host_; }
  // The selected monitor's connector as last listed; "" (the primary) when
  // the list was not read or the index is outside it.
  std::string selectedConnector() const;

  void move(double x, double y);
  void button(double x, double y, const std::string& name, bool down);
  void wheel(double x, double y, double dx, double dy);
  void key(std::int32_t code, const std::string& text, const std::vector<std::string>& mods, bool down);
  void ctrlAltDel();
  // Releases what this channel holds down and forgets the wheel remainders.
  void releaseAll();

  // The stream pixel of (x, y), 0..1 across a stream of w x h: (w - 1) * x
  // rounded, clamped to the stream.
  static double streamCoordinate(double v, int size);

 private:
  std::shared_ptr<rt::MutterRemoteSession> session();
  void moveOn(rt::MutterRemoteSession& s, double x, double y);
  void steps(rt::MutterRemoteSession& s, double& accumulator, std::uint32_t axis);

  std::shared_ptr<rt::MutterHost> host_;
  std::vector<rt::MutterMonitor> monitors_;
  std::int32_t selected_ = 0;
  std::map<std::int32_t, std::uint32_t> held_;  // HID usage -> evdev code pressed
  std::set<std::int32_t> buttons_;              // evdev buttons pressed
  double wheelX_ = 0;
  double wheelY_ = 0;
};

}  // namespace vx::shell
