// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_native_channel.h"

#include <stdexcept>

namespace vx::test {

// Records each call, then throws, parks or answers it. Parked calls sit in held_ in call order;
// releaseHeld() and failHeld() take the oldest match out through takeHeld(), and failAllHeld()
// empties the list. A call is recorded even when it then throws.
Task<rt::MethodResult> FakeNativeChannel::invoke(const std::string& method, rt::Value args) {
  calls.emplace_back(method, args);
  if (throwOnInvoke) throw std::runtime_error(*throwOnInvoke);
  if (hold.count(method)) {
    // Only the held list keeps the Completer, as only a real channel's reply
    // does: when the fake goes with a call still held, the wait ends with
    // BrokenPromise instead of leaving this coroutine suspended for ever.
    Completer<rt::MethodResult> answer;
    // The future must be taken before the Completer is moved into the list.
    Task<rt::MethodResult> result = answer.future();
    held_.emplace_back(method, std::move(answer));
    co_return co_await std::move(result);
  }
  auto it = answers.find(method);
  // The result is copied before the suspension, so a change to answers in the meantime does not
  // affect this call, and no iterator is kept across the wait.
  rt::MethodResult result = it == answers.end() ? rt::MethodResult::success() : it->second;
  co_await delay(Duration(0));
  co_return result;
}

std::vector<rt::Value> FakeNativeChannel::callsOf(const std::string& method) const {
  std::vector<rt::Value> out;
  for (const auto& [m, args] : calls)
    if (m == method) out.push_back(args);
  return out;
}

std::size_t FakeNativeChannel::heldCount(const std::string& method) const {
  std::size_t n = 0;
  for (const auto& [m, answer] : held_)
    if (m == method) ++n;
  return n;
}

std::optional<Completer<rt::MethodResult>> FakeNativeChannel::takeHeld(const std::string& method) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->first != method) continue;
    // Copied out first, because erase destroys the element.
    Completer<rt::MethodResult> answer = it->second;
    held_.erase(it);
    return answer;
  }
  return std::nullopt;
}

bool FakeNativeChannel::releaseHeld(const std::string& method) {
  auto answer = takeHeld(method);
  if (!answer) return false;
  // Looked up at release, not at the call, so a test can choose the answer while the call is held.
  auto it = answers.find(method);
  answer->complete(it == answers.end() ? rt::MethodResult::success() : it->second);
  return true;
}

bool FakeNativeChannel::failHeld(const std::string& method, const std::string& error) {
  auto answer = takeHeld(method);
  if (!answer) return false;
  answer->fail(std::runtime_error(error));
  return true;
}

std::size_t FakeNativeChannel::failAllHeld(const std::string& error) {
  // Moved out first, so that a call held as a result of these failures goes into the emptied
  // member and not into the list being walked.
  auto held = std::move(held_);
  held_.clear();
  for (auto& [method, answer] : held) answer.fail(std::runtime_error(error));
  // The loop removes nothing, so the size is still the number failed.
  return held.size();
}

}  // namespace vx::test
