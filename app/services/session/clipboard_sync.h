// SPDX-License-Identifier: GPL-3.0-or-later
// ClipboardSync: the session's clipboard polling. Every 2 s the local plain
// text goes to the peer when it is new, not empty and under 262,144
// characters. The control protocol keeps the last text seen or sent; text
// the peer sent becomes it, so it never echoes back. The engine decides
// when polling runs (rights, the client user's consent, the phase) and calls
// start() and stop(); this part owns the timer and the in-flight read.
//
// It touches only the clipboard it was given and its session through
// ClipboardSync::Session (held weakly: a poll that outlives the engine sends
// nothing). Owned through shared_ptr (create()); a poll keeps this object
// alive. Main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "app/services/desktop/clipboard.h"
#include "base/task.h"
#include "base/timer.h"

namespace vx {

class ClipboardSync : public std::enable_shared_from_this<ClipboardSync> {
 public:
  static constexpr Duration kPeriod = std::chrono::seconds(2);
  // Text of this many characters or more is never sent.
  static constexpr std::size_t kLimit = 262144;

  // What the polling needs of its session.
  class Session {
   public:
    virtual ~Session() = default;
    // Ended, failed or disposed: nothing more goes out.
    virtual bool stopped() const = 0;
    // The last clipboard text seen or sent on the control channel.
    virtual const std::string& lastClipboardText() const = 0;
    virtual void sendClipboard(std::string text) = 0;
  };

  // A null clipboard never polls.
  static std::shared_ptr<ClipboardSync> create(std::shared_ptr<Clipboard> clipboard, std::weak_ptr<Session> session);
  ClipboardSync(const ClipboardSync&) = delete;
  ClipboardSync& operator=(const ClipboardSync&) = delete;

  bool available() const { return clipboard_ != nullptr; }
  // Polls from now on (after a first period); restarts a running poll.
  void start();
  void stop() { timer_.cancel(); }

 private:
  ClipboardSync(std::shared_ptr<Clipboard> clipboard, std::weak_ptr<Session> session);
  Task<void> poll();

  std::shared_ptr<Clipboard> clipboard_;
  std::weak_ptr<Session> session_;
  // A slow clipboard owner must not stack reads up.
  bool polling_ = false;
  Timer timer_;
};

}  // namespace vx
