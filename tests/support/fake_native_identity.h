// SPDX-License-Identifier: GPL-3.0-or-later
// A NativeIdentity with chosen answers, recording what it was asked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/native_identity.h"

namespace vx::test {

class FakeNativeIdentity : public NativeIdentity {
 public:
  std::optional<bool> validAnswer;      // none: no validator
  std::optional<std::string> password;  // none: no generator
  std::vector<std::string> validated;   // every id handed to the validator

  std::optional<bool> validateVxId(const std::string& id) override;
  std::optional<std::string> generateSessionPassword() override { return password; }
};

}  // namespace vx::test
