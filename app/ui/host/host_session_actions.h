// SPDX-License-Identifier: GPL-3.0-or-later
// HostSessionActions: what the host-side views do besides showing: end a
// hosted session (end it as the host, wait, then remove it so that it is
// archived and released), give the normal window back, and move the
// window by a drag; and carry the compact window's wish to chat over to the
// banner the normal window shows next. The program's implementation uses the controller and
// the window facility; tests give their own. Main thread only.
#pragma once

#include <memory>

#include "base/task.h"

namespace vx {

class SessionEngine;

class HostSessionActions {
 public:
  virtual ~HostSessionActions() = default;
  virtual Task<void> endSession(std::shared_ptr<SessionEngine> engine) = 0;
  virtual void expandWindow() = 0;
  virtual void dragWindow() = 0;

  // The compact window has no room for the chat: its Chat button leaves a
  // wish for the session's banner, which opens its chat once shown.
  void wishChat(const std::shared_ptr<SessionEngine>& engine) { chatWish_ = engine; }
  // True once for the session the wish names.
  bool takeChatWish(const SessionEngine& engine) {
    if (chatWish_.lock().get() != &engine) return false;
    chatWish_.reset();
    return true;
  }

 private:
  std::weak_ptr<SessionEngine> chatWish_;
};

}  // namespace vx
