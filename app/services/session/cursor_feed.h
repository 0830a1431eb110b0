// SPDX-License-Identifier: GPL-3.0-or-later
// CursorFeed: the host's cursor image for a client that draws the cursor
// itself (the capture leaves it out). Polled every 50 ms from the input
// injector, sent on the control channel only when the image's serial
// changes, and never asked for twice at once. The engine starts it after the
// capture (start(separateCursor)) and stops it at clean-up; this part owns
// the timer, the last serial and the in-flight request.
//
// It touches only the injector it was given and its session through
// CursorFeed::Session (held weakly; a request in flight keeps the session
// alive until it was sent, as the engine's own coroutines do). Owned through
// shared_ptr (create()). Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "app/services/desktop/input_injector.h"
#include "base/task.h"
#include "base/timer.h"
#include "protocol/control/remote_cursor.h"

namespace vx {

class CursorFeed : public std::enable_shared_from_this<CursorFeed> {
 public:
  static constexpr Duration kPeriod = std::chrono::milliseconds(50);

  // What the feed needs of its session.
  class Session {
   public:
    virtual ~Session() = default;
    // Ended, failed or disposed: nothing more goes out.
    virtual bool stopped() const = 0;
    // The session cipher exists and the control channel opened.
    virtual bool controlReady() const = 0;
    virtual Task<void> sendCursor(std::int64_t serial, RemoteCursor cursor) = 0;
  };

  // A null injector never sends.
  static std::shared_ptr<CursorFeed> create(std::shared_ptr<InputInjector> injector, std::weak_ptr<Session> session);
  CursorFeed(const CursorFeed&) = delete;
  CursorFeed& operator=(const CursorFeed&) = delete;

  // Forgets the last serial; polls from now on when the client draws the
  // cursor itself, otherwise stays stopped.
  void start(bool separateCursor);
  void stop() { timer_.cancel(); }

 private:
  CursorFeed(std::shared_ptr<InputInjector> injector, std::weak_ptr<Session> session);
  Task<void> sendShape();

  std::shared_ptr<InputInjector> injector_;
  std::weak_ptr<Session> session_;
  std::int64_t serial_ = -1;
  bool sending_ = false;
  Timer timer_;
};

}  // namespace vx
