#include "tests/support/fake_native_channel.h"

#include <stdexcept>

#include "app/core/completer.h"

namespace vx::test {

Task<rt::MethodResult> FakeNativeChannel::invoke(const std::string& method, rt::Value args) {
  calls.emplace_back(method, args);
  if (throwOnInvoke) throw std::runtime_error(*throwOnInvoke);
  auto it = answers.find(method);
  rt::MethodResult result = it == answers.end() ? rt::MethodResult::success() : it->second;
  co_await delay(Duration(0));
  co_return result;
}

}  // namespace vx::test
