// SPDX-License-Identifier: GPL-3.0-or-later
// InputInjector: the app's side of the native input channel
// "com.vexel/input". It turns typed calls into channel calls with the
// argument maps the shell reads, converts the answers into domain values, and
// hides every failure of the channel (no native side, a method it does not
// implement, an error answer) behind a null, empty or all-false answer, so
// the app runs unchanged where the shell is missing. A wrongly typed value
// inside an answer is a failure of that call and propagates, as does a failure
// of the call itself. It holds no state besides the channel. One per program,
// shared by the controller and every session engine. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/permission_status.h"
#include "app/services/desktop/native_channel.h"
#include "base/task.h"
#include "protocol/control/screen_info.h"
#include "protocol/enums.h"

namespace vx {

class InputInjector {
 public:
  static constexpr const char* kChannelName = "com.vexel/input";

  explicit InputInjector(std::shared_ptr<NativeChannel> channel);

  // An empty list when the channel gives none.
  Task<std::vector<ScreenInfo>> listScreens();
  Task<void> selectScreen(std::int64_t index);
  // Normalized coordinates of the selected screen, 0..1.
  Task<void> mouseMove(double x, double y);
  Task<void> mouseButton(MouseButton button, bool down, double x, double y);
  Task<void> wheel(double x, double y, double dx, double dy);
  // `code` is a USB HID keyboard usage; `text` the character the viewer's
  // keyboard produced, if any.
  Task<void> key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods, bool down);
  Task<void> keyCombo(std::string name);
  Task<void> releaseAll();
  Task<void> lockScreen();
  // PNG bytes of the selected screen.
  Task<std::optional<rt::Bytes>> screenshot();
  // The answered map ("serial", "w", "h", "hx", "hy", "sw", "png"), or
  // nothing when the cursor has not changed since `since`.
  Task<std::optional<rt::Map>> cursorImage(std::int64_t since);
  Task<PermissionStatus> permissions();
  Task<std::optional<std::string>> machineId();
  Task<void> blockInput(bool on);
  Task<void> setPrivacyScreen(bool on);

 private:
  // The success value of a call; null when there is no handler, the method is
  // not implemented or the shell answered an error (logged).
  Task<rt::Value> invoke(std::string method, rt::Value args = {});

  std::shared_ptr<NativeChannel> channel_;
};

}  // namespace vx
