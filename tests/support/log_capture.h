// SPDX-License-Identifier: GPL-3.0-or-later
// Captures the diagnostic log, every level, for the lifetime of the object. Lines logged
// on the thread that made the capture are kept at once; lines from other
// threads (an X error on a capture thread, for example) are handed to the
// main loop and kept there, so that the lines are only ever touched on one
// thread.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"

namespace vx::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::vector<std::string>& lines() const { return state_->lines; }
  bool contains(const std::string& needle) const;
  bool anyContains(const std::string& needle) const { return contains(needle); }
  std::size_t count(const std::string& needle) const;
  void clear() { state_->lines.clear(); }

 private:
  struct State {
    std::vector<std::string> lines;
  };
  // Shared with lines still on their way from another thread.
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread::id owner_ = std::this_thread::get_id();
  LogSink previous_;
  LogLevel previousLevel_;  // every level is captured, whatever VX_LOG_LEVEL says
};

}  // namespace vx::test
