// SPDX-License-Identifier: GPL-3.0-or-later
// HostWindowMode: the compact window used while this device is controlled. It
// turns the main window into a small always-on-top strip in the bottom-right
// corner, without taking the focus from what the remote person works on, and
// puts the window back as it was afterwards. Window-manager failures are
// swallowed step by step, so a missing or partial facility never blocks
// hosting. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "base/task.h"
#include "runtime/window_manager.h"

namespace vx {

class HostWindowMode {
 public:
  static constexpr int kCompactWidth = 480;
  static constexpr int kCompactHeight = 96;
  static constexpr int kNormalMinWidth = 960;
  static constexpr int kNormalMinHeight = 620;
  static constexpr int kFallbackWidth = 1040;
  static constexpr int kFallbackHeight = 700;

  // window may be null (no window facility): the mode then only keeps its flag.
  explicit HostWindowMode(std::shared_ptr<rt::WindowManager> window);

  bool active() const { return active_; }

  // Both complete at once (the window calls are synchronous) and never fail.
  Task<void> enter();
  Task<void> exit();

 private:
  std::shared_ptr<rt::WindowManager> window_;
  bool active_ = false;
  std::optional<rt::Rect> savedBounds_;
  bool wasVisible_ = false;
  bool wasMaximized_ = false;
};

}  // namespace vx
