// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input_channel.h"

#include <X11/Xlib.h>
#include <glib.h>

#include <exception>
#include <memory>

#include "runtime/mutter_host.h"
#include "shell/command_spawn.h"
#include "shell/cursor_image.h"
#include "shell/input_args.h"
#include "shell/input_block.h"
#include "shell/input_display.h"
#include "shell/input_keys.h"
#include "shell/input_monitors.h"
#include "shell/input_pointer.h"
#include "shell/machine_id.h"
#include "shell/screenshot.h"
#include "shell/wayland_input.h"
#include "shell/wayland_screenshot.h"

namespace vx::shell {
namespace {

constexpr const char* kLockCommand = "loginctl lock-session";

// Methods that exist for other platforms and do nothing here.
bool isNoOp(const std::string& m) {
  return m == "setPrivacyScreen" || m == "requestPermission" || m == "openPermissionSettings" || m == "hostService" ||
         m == "overlayBanner";
}

}  // namespace

// Everything the channel keeps, for the life of the process in the program.
struct InputChannel::Parts {
  Parts(Clock clock, std::shared_ptr<rt::MutterHost> host)
      : monitors(display, std::move(clock)), pointer(display, monitors), keys(display), cursor(display, monitors) {
    if (host) wayland = std::make_unique<WaylandInput>(std::move(host));
  }

  InputDisplay display;
  MonitorList monitors;
  PointerInjector pointer;
  KeyInjector keys;
  CursorImageSource cursor;
  std::unique_ptr<WaylandInput> wayland;  // null outside GNOME Wayland
  InputBlock block;
};

InputChannel::InputChannel() : InputChannel([] { return static_cast<std::int64_t>(g_get_monotonic_time()); }) {}

InputChannel::InputChannel(Clock clock) : InputChannel(std::move(clock), rt::MutterHost::forProcess()) {}

InputChannel::InputChannel(Clock clock, std::shared_ptr<rt::MutterHost> wayland)
    : parts_(std::make_unique<Parts>(std::move(clock), std::move(wayland))) {}

// Defined here because unique_ptr can delete Parts only where the type is complete.
InputChannel::~InputChannel() = default;

const MonitorList& InputChannel::monitors() const { return parts_->monitors; }
const PointerInjector& InputChannel::pointer() const { return parts_->pointer; }
const KeyInjector& InputChannel::keys() const { return parts_->keys; }
const InputBlock& InputChannel::block() const { return parts_->block; }

void InputChannel::handle(const std::string& method, const rt::Value& args, rt::Reply reply) {
  if (parts_->wayland && method == "screenshot") {
    // From a screen cast of its own: answered when its first frame is in.
    WaylandScreenshot(parts_->wayland->host(), parts_->wayland->selectedConnector(),
                      [reply = std::move(reply)](std::optional<std::vector<std::uint8_t>> png) {
                        reply(rt::MethodResult::success(png ? rt::Value(std::move(*png)) : rt::Value()));
                      });
    return;
  }
  rt::MethodResult result;
  try {
    result = call(method, args);
  } catch (const std::exception& e) {
    // Nothing may escape into the runtime's C callbacks; the call still succeeds.
    g_warning("input channel: %s failed: %s", method.c_str(), e.what());
    result = rt::MethodResult::success();
  }
  reply(std::move(result));
}

rt::MethodResult InputChannel::call(const std::string& method, const rt::Value& value) {
  using rt::MethodResult;
  InputArgs args(value);
  // The desktop's commands and facts, the same on X11 and Wayland.
  if (method == "keyCombo" && args.string("name") != "ctrl_alt_del") {
    keyCombo(args.string("name"));
    return MethodResult::success();
  }
  if (method == "lockScreen") {
    Spawn(kLockCommand);
    return MethodResult::success();
  }
  if (method == "machineId") return MethodResult::success(MachineId());
  if (isNoOp(method)) return MethodResult::success();
  if (parts_->wayland) return callWayland(*parts_->wayland, method, value);
  if (method == "listScreens") return MethodResult::success(listScreens());
  if (method == "selectScreen") {
    parts_->monitors.select(args.integer32("index"));
    return MethodResult::success();
  }
  if (method == "mouseMove") {
    parts_->pointer.move(args.number("x"), args.number("y"));
    return MethodResult::success();
  }
  if (method == "mouseButton") {
    parts_->pointer.button(args.number("x"), args.number("y"), args.string("button"), args.flag("down"));
    return MethodResult::success();
  }
  if (method == "wheel") {
    parts_->pointer.wheel(args.number("x"), args.number("y"), args.number("dx"), args.number("dy"));
    return MethodResult::success();
  }
  if (method == "key") {
    parts_->keys.key(args.integer32("code"), args.string("text"), args.strings("mods"), args.flag("down"));
    return MethodResult::success();
  }
  if (method == "keyCombo") {
    keyCombo(args.string("name"));
    return MethodResult::success();
  }
  if (method == "releaseAll") {
    releaseAll();
    return MethodResult::success();
  }
  if (method == "screenshot") return MethodResult::success(screenshot());
  if (method == "cursorImage") return MethodResult::success(parts_->cursor.image(args.integer("since")));
  if (method == "permissions") return MethodResult::success(permissions());
  if (method == "blockInput") {
    parts_->block.set(args.flag("on"));
    return MethodResult::success();
  }
  if (method == "machineId") return MethodResult::success(MachineId());
  if (isNoOp(method)) return MethodResult::success();
  return MethodResult::notImplemented();
}

rt::MethodResult InputChannel::callWayland(WaylandInput& wayland, const std::string& method, const rt::Value& value) {
  using rt::MethodResult;
  InputArgs args(value);
  if (method == "listScreens") return MethodResult::success(wayland.listScreens());
  if (method == "selectScreen") {
    wayland.select(args.integer32("index"));
  } else if (method == "mouseMove") {
    wayland.move(args.number("x"), args.number("y"));
  } else if (method == "mouseButton") {
    wayland.button(args.number("x"), args.number("y"), args.string("button"), args.flag("down"));
  } else if (method == "wheel") {
    wayland.wheel(args.number("x"), args.number("y"), args.number("dx"), args.number("dy"));
  } else if (method == "key") {
    wayland.key(args.integer32("code"), args.string("text"), args.strings("mods"), args.flag("down"));
  } else if (method == "keyCombo" && args.string("name") == "ctrl_alt_del") {
    wayland.ctrlAltDel();
  } else if (method == "releaseAll") {
    wayland.releaseAll();
  } else if (method == "permissions") {
    // mutter's own interfaces ask nobody: capture and input are there.
    return MethodResult::success(rt::Map{{"screenCapture", true}, {"accessibility", true}, {"overlay", true}});
  } else if (method == "cursorImage") {
    // The stream's cursor metadata does not reach pipewiresrc: the cursor
    // stays in the picture.
    return MethodResult::success();
  } else if (method == "screenshot") {
    // Only handle() answers it (later, from a screen cast).
    return MethodResult::success();
  } else {
    return MethodResult::notImplemented();
  }
  return MethodResult::success();
}

rt::Value InputChannel::listScreens() {
  rt::List out;
  const std::vector<Monitor>& list = parts_->monitors.monitors();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Monitor& m = list[i];
    // The index counts from 0 and the name from 1, so the first monitor has index 0 and the name
    // "Ecran 1".
    out.push_back(rt::Map{
        {"index", static_cast<std::int64_t>(i)},
        {"name", "Ecran " + std::to_string(i + 1)},
        {"width", m.width},
        {"height", m.height},
        {"primary", m.primary},
        // Where the monitor sits on the X screen, so that the app captures
        // exactly the monitor that input is mapped to.
        {"x", m.x},
        {"y", m.y},
    });
  }
  return out;
}

// An unknown name does nothing and the call still answers success. So does a command that fails to
// start, because the result of Spawn() is dropped.
void InputChannel::keyCombo(const std::string& name) {
  if (name == "ctrl_alt_del") {
    parts_->keys.ctrlAltDel();
  } else if (name == "lock") {
    Spawn(kLockCommand);
  } else if (name == "task_manager") {
    Spawn("gnome-system-monitor");
  } else if (name == "shutdown") {
    Spawn("systemctl poweroff");
  } else if (name == "reboot") {
    Spawn("systemctl reboot");
  }
}

void InputChannel::releaseAll() {
  // Keys are pressed only after this same check, so without it there are none to release. It also
  // ensures that the connection used by releaseKeys() and XFlush is not null.
  if (!parts_->display.canInject()) return;
  parts_->pointer.releaseButtons();
  parts_->keys.releaseKeys();
  parts_->pointer.resetWheel();
  XFlush(parts_->display.get());
}

rt::Value InputChannel::screenshot() {
  auto png = Screenshot(parts_->monitors.selected());
  // A failed capture becomes a null value inside a successful answer.
  if (!png) return {};
  return rt::Value(std::move(*png));
}

rt::Value InputChannel::permissions() {
  // Both answers rest on one condition, an open connection with XTest. Asking may be what opens
  // the connection.
  bool injecting = parts_->display.canInject();
  return rt::Map{{"screenCapture", injecting}, {"accessibility", injecting}, {"overlay", true}};
}

}  // namespace vx::shell

void input_channel_register(const InputChannelInstaller& install) {
  // Shared ownership lets copies of the handler act on one channel; destroying the last copy
  // closes the X connection if one was opened.
  auto channel = std::make_shared<vx::shell::InputChannel>();
  install(vx::shell::InputChannel::kName,
          [channel](const std::string& method, const vx::rt::Value& args, vx::rt::Reply reply) {
            channel->handle(method, args, std::move(reply));
          });
}
