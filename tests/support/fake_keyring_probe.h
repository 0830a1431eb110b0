// SPDX-License-Identifier: GPL-3.0-or-later
// FakeKeyringProbe: a keyring probe with a fixed answer; counts its calls.
// Main thread only.
#pragma once

#include "app/services/storage/keyring_probe.h"

namespace vx::test {

class FakeKeyringProbe : public KeyringProbe {
 public:
  explicit FakeKeyringProbe(bool unlocked = false) : answer(unlocked) {}
  bool answer;
  int calls = 0;

  Task<bool> unlocked() override {
    ++calls;
    co_return answer;
  }
};

}  // namespace vx::test
