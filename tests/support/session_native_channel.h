// SPDX-License-Identifier: GPL-3.0-or-later
// SessionNativeChannel: the input channel as a session test sees it. Every
// call is written as "injector.<method>" into the session's call log (so
// that it takes its place in the clean-up order) and answered with the
// result of `respond` or of `answers`, after one turn of the scheduler. A
// gate set for a method holds its answers until the test completes it.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/desktop/native_channel.h"
#include "base/completer.h"
#include "tests/support/fake_media.h"

namespace vx::test {

class SessionNativeChannel : public NativeChannel {
 public:
  explicit SessionNativeChannel(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  Task<rt::MethodResult> invoke(const std::string& method, rt::Value args = {}) override;

  std::map<std::string, rt::MethodResult> answers;
  std::function<std::optional<rt::MethodResult>(const std::string&, const rt::Value&)> respond;
  std::map<std::string, Completer<void>> gates;
  std::vector<std::pair<std::string, rt::Value>> calls;
  // Calls of `method` started and not yet answered.
  int inFlight(const std::string& method) const;
  int count(const std::string& method) const;

 private:
  std::shared_ptr<CallLog> log_;
  std::map<std::string, int> inFlight_;
};

}  // namespace vx::test
