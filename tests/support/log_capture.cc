// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/log_capture.h"

#include "base/scheduler.h"

namespace vx::test {

// Installs a collecting sink and the debug level for its lifetime, then restores both. The sink
// captures the shared state, not the object, so a line posted from another thread can still arrive
// after the capture is gone. Such a line is copied first, because the view may not outlive the
// call.
LogCapture::LogCapture() {
  previous_ = setLogSink([state = state_, owner = owner_](std::string_view line) {
    if (std::this_thread::get_id() == owner) {
      state->lines.emplace_back(line);
      return;
    }
    postFromAnyThread([state, text = std::string(line)] { state->lines.push_back(text); });
  });
  previousLevel_ = setLogLevel(LogLevel::kDebug);
}

LogCapture::~LogCapture() {
  setLogLevel(previousLevel_);
  setLogSink(std::move(previous_));
}

bool LogCapture::contains(const std::string& needle) const { return count(needle) > 0; }

std::size_t LogCapture::count(const std::string& needle) const {
  std::size_t n = 0;
  for (const auto& l : state_->lines)
    if (l.find(needle) != std::string::npos) ++n;
  return n;
}

}  // namespace vx::test
