// SPDX-License-Identifier: GPL-3.0-or-later
// MutterSelection: the clipboard of one mutter remote-desktop session
// (EnableClipboard, SelectionOwnerChanged, SelectionRead, SetSelection,
// SelectionTransfer, SelectionWrite): it reads the desktop's clipboard text
// and offers text as the desktop's clipboard, without the focus a Wayland
// client would need. Texts travel through pipes the compositor hands over;
// a read is bounded in size and time, so a desktop client that never
// answers cannot hold it. Owned by its MutterRemoteSession, which forwards
// the session's signals. Main thread only.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/gobject_ptr.h"

namespace vx::rt {

class MutterSelection {
 public:
  static constexpr std::size_t kMaxBytes = 1 << 20;
  static constexpr unsigned kReadTimeoutMs = 5000;
  using TextRead = std::function<void(std::optional<std::string> text)>;

  MutterSelection(GDBusConnection* bus, std::string sessionPath);
  ~MutterSelection();
  MutterSelection(const MutterSelection&) = delete;
  MutterSelection& operator=(const MutterSelection&) = delete;

  void enable();
  // Counts the desktop's clipboard changes seen (not this session's offers),
  // so that a reader asks again only after a change.
  std::uint64_t changes() const { return changes_; }
  // This session offers the clipboard (the text last given to offer()).
  bool owned() const { return owned_; }
  const std::string& offered() const { return offered_; }

  // The desktop's clipboard as UTF-8 text; none when it holds no text, the
  // read fails, times out or exceeds kMaxBytes.
  void read(TextRead done);
  // Makes `text` the desktop's clipboard, served whenever a client pastes.
  void offer(std::string text);

  // The session's signals.
  void onOwnerChanged(GVariant* options);
  void onTransfer(const std::string& mime, std::uint32_t serial);

 private:
  GObjectPtr<GDBusConnection> bus_;
  std::string path_;
  std::uint64_t changes_ = 0;
  bool owned_ = false;
  bool textOffered_ = false;  // the desktop's current owner has a text type
  std::string offered_;
  GObjectPtr<GCancellable> cancel_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
};

}  // namespace vx::rt
