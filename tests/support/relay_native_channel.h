// SPDX-License-Identifier: GPL-3.0-or-later
// RelayNativeChannel: passes every call on to another native channel (e.g.
// the real shell input channel) and records it: method, arguments, the
// monotonic time it was made and the time its answer came back. Calls of a
// method named in `hold` wait for the test (release()) before they are
// passed on, so a test can keep one injection in flight. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/services/desktop/native_channel.h"
#include "base/completer.h"

namespace vx::test {

class RelayNativeChannel : public NativeChannel {
 public:
  explicit RelayNativeChannel(std::shared_ptr<NativeChannel> inner) : inner_(std::move(inner)) {}

  Task<rt::MethodResult> invoke(const std::string& method, rt::Value args = {}) override;

  struct Call {
    std::string method;
    rt::Value args;
    std::int64_t madeMicros = 0;
    std::int64_t answeredMicros = 0;  // 0 while in flight
  };
  // Every call, in the order made.
  const std::deque<Call>& calls() const { return calls_; }
  std::vector<rt::Value> argsOf(const std::string& method) const;
  std::size_t countOf(const std::string& method) const;
  std::size_t answeredCountOf(const std::string& method) const;

  std::set<std::string> hold;
  std::size_t heldCount() const { return held_.size(); }
  // Lets the oldest held call go on to the inner channel; false when none.
  bool release();

 private:
  std::shared_ptr<NativeChannel> inner_;
  std::deque<Call> calls_;  // a deque: entries stay put while calls are in flight
  std::deque<Completer<void>> held_;
};

}  // namespace vx::test
