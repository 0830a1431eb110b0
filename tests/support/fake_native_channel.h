// SPDX-License-Identifier: GPL-3.0-or-later
// FakeNativeChannel: a native channel for tests. Each call is recorded
// (method and arguments) and answered with the result queued for its method
// name (success(null) when none), or throws `throwOnInvoke` when set. The
// answer arrives after a suspension on the current scheduler, as a real
// channel's would. Calls of a method named in `hold` wait until the test
// answers them (releaseHeld) or makes them fail (failHeld), oldest first, so
// a test can keep a call in flight. Main thread only.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/services/desktop/native_channel.h"
#include "base/completer.h"

namespace vx::test {

class FakeNativeChannel : public NativeChannel {
 public:
  std::vector<std::pair<std::string, rt::Value>> calls;
  std::map<std::string, rt::MethodResult> answers;
  std::optional<std::string> throwOnInvoke;
  std::set<std::string> hold;

  Task<rt::MethodResult> invoke(const std::string& method, rt::Value args = {}) override;

  // The calls of one method, in order (their arguments).
  std::vector<rt::Value> callsOf(const std::string& method) const;
  // Calls of `method` waiting for the test.
  std::size_t heldCount(const std::string& method) const;
  // Answers the oldest held call of `method` as `answers` says; false when
  // none is held.
  bool releaseHeld(const std::string& method);
  // Makes the oldest held call of `method` throw `error`; false when none.
  bool failHeld(const std::string& method, const std::string& error);
  // Fails every held call (of any method); how many there were. A test ends
  // with this when it leaves calls in flight, so that their coroutines end.
  std::size_t failAllHeld(const std::string& error);

 private:
  std::optional<Completer<rt::MethodResult>> takeHeld(const std::string& method);
  std::deque<std::pair<std::string, Completer<rt::MethodResult>>> held_;
};

}  // namespace vx::test
