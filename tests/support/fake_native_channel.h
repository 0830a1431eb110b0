// FakeNativeChannel: a native channel for tests. Each call is recorded
// (method and arguments) and answered with the result queued for its method
// name (success(null) when none), or throws `throwOnInvoke` when set. The
// answer arrives after a suspension on the current scheduler, as a real
// channel's would. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/native_channel.h"

namespace vx::test {

class FakeNativeChannel : public NativeChannel {
 public:
  std::vector<std::pair<std::string, rt::Value>> calls;
  std::map<std::string, rt::MethodResult> answers;
  std::optional<std::string> throwOnInvoke;

  Task<rt::MethodResult> invoke(const std::string& method, rt::Value args = {}) override;
};

}  // namespace vx::test
