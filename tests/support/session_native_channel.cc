// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/session_native_channel.h"

namespace vx::test {

Task<rt::MethodResult> SessionNativeChannel::invoke(const std::string& method, rt::Value args) {
  calls.emplace_back(method, args);
  log_->push_back("injector." + method);
  ++inFlight_[method];
  std::optional<rt::MethodResult> result;
  // respond comes first; if it gives nothing, answers is consulted, then plain success. The choice
  // is made before the wait, so later changes to answers do not affect this call.
  if (respond) result = respond(method, args);
  if (!result) {
    auto it = answers.find(method);
    result = it == answers.end() ? rt::MethodResult::success() : it->second;
  }
  if (auto gate = gates.find(method); gate != gates.end()) {
    // A copy, so the wait does not depend on the map entry staying in place.
    Completer<void> g = gate->second;
    co_await g;
  } else {
    co_await delay(Duration(0));
  }
  --inFlight_[method];
  co_return *result;
}

int SessionNativeChannel::inFlight(const std::string& method) const {
  auto it = inFlight_.find(method);
  return it == inFlight_.end() ? 0 : it->second;
}

int SessionNativeChannel::count(const std::string& method) const {
  int n = 0;
  for (const auto& c : calls) n += c.first == method ? 1 : 0;
  return n;
}

}  // namespace vx::test
