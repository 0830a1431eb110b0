// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/relay_native_channel.h"

#include "base/scheduler.h"

namespace vx::test {

// Notes each call on its way to the inner channel and can hold it at a gate. invoke() adds the
// record before its first wait, so calls_ keeps the order of the calls even when answers overtake
// each other, and the index stays valid because entries are never removed. A held call is thus
// already counted, though the inner channel has not seen it yet.
Task<rt::MethodResult> RelayNativeChannel::invoke(const std::string& method, rt::Value args) {
  std::string name = method;  // the caller's reference may not outlive a suspension
  const std::size_t index = calls_.size();
  calls_.push_back(Call{name, args, nowMonotonicMicros(), 0});
  if (hold.count(name)) {
    Completer<void> gate;
    held_.push_back(gate);
    co_await gate;
  }
  Task<rt::MethodResult> call = inner_->invoke(name, std::move(args));
  rt::MethodResult result = co_await call;
  calls_[index].answeredMicros = nowMonotonicMicros();
  co_return result;
}

std::vector<rt::Value> RelayNativeChannel::argsOf(const std::string& method) const {
  std::vector<rt::Value> out;
  for (const auto& c : calls_)
    if (c.method == method) out.push_back(c.args);
  return out;
}

std::size_t RelayNativeChannel::countOf(const std::string& method) const {
  std::size_t n = 0;
  for (const auto& c : calls_) n += c.method == method;
  return n;
}

std::size_t RelayNativeChannel::answeredCountOf(const std::string& method) const {
  std::size_t n = 0;
  for (const auto& c : calls_) n += c.method == method && c.answeredMicros != 0;
  return n;
}

bool RelayNativeChannel::release() {
  if (held_.empty()) return false;
  Completer<void> gate = held_.front();
  // Taken off the queue before complete(), so code that this wakes finds held_ already up to date.
  held_.pop_front();
  gate.complete();
  return true;
}

}  // namespace vx::test
