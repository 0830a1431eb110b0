// SPDX-License-Identifier: GPL-3.0-or-later
// MutterClipboard: the clipboard of a GNOME Wayland host. While a hosted
// session runs, the desktop's clipboard is read and written through that
// session's remote-desktop session (rt::MutterSelection): a Wayland client
// without the focus, as the program is while a visitor works on the desktop,
// cannot read the clipboard itself. Without a running session (the program
// viewing another device) the fallback, the toolkit's clipboard, serves.
// Reads ask the compositor only after the desktop's clipboard changed.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/services/desktop/clipboard.h"
#include "runtime/mutter_host.h"

namespace vx {

class MutterClipboard : public Clipboard {
 public:
  // `fallback` may be null (no clipboard without a session).
  MutterClipboard(std::shared_ptr<rt::MutterHost> host, std::shared_ptr<Clipboard> fallback);

  Task<std::optional<std::string>> readText() override;
  Task<void> writeText(std::string text) override;

 private:
  std::shared_ptr<rt::MutterHost> host_;
  std::shared_ptr<Clipboard> fallback_;
  // The last text read, for the session and the change count it was read at.
  std::weak_ptr<rt::MutterRemoteSession> readFrom_;
  std::uint64_t readAt_ = 0;
  std::optional<std::string> lastRead_;
};

}  // namespace vx
