// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_native_identity.h"

namespace vx::test {

// Records the ID, then returns the preset answer whatever the ID is.
std::optional<bool> FakeNativeIdentity::validateVxId(const std::string& id) {
  validated.push_back(id);
  return validAnswer;
}

}  // namespace vx::test
