// SPDX-License-Identifier: GPL-3.0-or-later
// The native channel "com.vexel/input": the host side of remote control. It
// turns the viewer's pointer and keyboard events into XTest input on the
// monitor being shared, blocks the local keyboard and pointer while asked
// (XInput2 grabs of the physical devices, which Escape at the device ends;
// see input_block.h), and answers
// the desktop facts the app needs (monitor
// list, screenshot, cursor image, machine identifier, permissions); it also
// locks the screen and runs the power and task-manager commands.
//
// Every method answers success (or not-implemented for an unknown name),
// never an error: without a desktop a call does nothing, or answers null, an
// empty list or false. All state lives in the one InputChannel the program
// registers, for the whole process. Main thread only: every call runs to
// completion on the toolkit's main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/channel_value.h"

namespace vx::rt {
class MutterHost;
}

// No X header here: Xlib's macros (Success, None, Status, Bool) would break
// the code that installs the channel.
namespace vx::shell {

class InputBlock;
class KeyInjector;
class MonitorList;
class PointerInjector;
class WaylandInput;

class InputChannel {
 public:
  static constexpr const char* kName = "com.vexel/input";

  // Microseconds of a monotonic clock; it ages the monitor cache.
  using Clock = std::function<std::int64_t()>;

  // The clock is g_get_monotonic_time by default. On GNOME Wayland (the
  // process's rt::MutterHost, or the one given) input, the monitor list and
  // the permissions go through the compositor instead of the X server.
  InputChannel();
  explicit InputChannel(Clock clock);
  InputChannel(Clock clock, std::shared_ptr<rt::MutterHost> wayland);
  ~InputChannel();
  InputChannel(const InputChannel&) = delete;
  InputChannel& operator=(const InputChannel&) = delete;

  // The channel's method handler: answers through reply exactly once, before
  // returning, except "screenshot" on GNOME Wayland, answered later on the
  // main loop (from a screen cast of its own).
  void handle(const std::string& method, const rt::Value& args, rt::Reply reply);
  rt::MethodResult call(const std::string& method, const rt::Value& args);

  // For tests: the state the methods leave behind.
  const MonitorList& monitors() const;
  const PointerInjector& pointer() const;
  const KeyInjector& keys() const;
  const InputBlock& block() const;

 private:
  struct Parts;

  rt::Value listScreens();
  rt::MethodResult callWayland(WaylandInput& wayland, const std::string& method, const rt::Value& args);
  void keyCombo(const std::string& name);
  void releaseAll();
  rt::Value screenshot();
  rt::Value permissions();

  std::unique_ptr<Parts> parts_;
};

}  // namespace vx::shell

// Installs the input channel. `install` receives the channel's name
// ("com.vexel/input") and its method handler once, and is expected to set that
// handler on the runtime's messenger, for example from my_application:
//
//   input_channel_register([&](const std::string& name, vx::rt::MethodHandler handler) {
//     messenger->setMethodHandler(name, std::move(handler));
//   });
//
// The handler owns the channel's state; it lives as long as the handler does.
using InputChannelInstaller = std::function<void(const std::string& name, vx::rt::MethodHandler handler)>;
void input_channel_register(const InputChannelInstaller& install);
