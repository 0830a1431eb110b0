// SPDX-License-Identifier: GPL-3.0-or-later
// A PNG of one monitor of a GNOME Wayland desktop, from a screen cast of its
// own (never from a hosted session's stream: a consumer that leaves a stream
// makes its later consumers lose frames): the first frame of the stream
// (mutter sends one when a consumer starts), converted and encoded by
// GStreamer. The answer comes later, on the main loop, exactly once: the
// PNG, or nothing when the cast fails or no frame comes within the limit.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/mutter_host.h"

namespace vx::shell {

using ScreenshotDone = std::function<void(std::optional<std::vector<std::uint8_t>> png)>;

// `connector` "" is the primary monitor.
void WaylandScreenshot(const std::shared_ptr<rt::MutterHost>& host, const std::string& connector, ScreenshotDone done);

}  // namespace vx::shell
