// SPDX-License-Identifier: GPL-3.0-or-later
// KeyringProbe: tells whether the desktop keyring's login collection is
// unlocked, so that reading it cannot make the desktop pop up an unlock
// prompt. Main thread only.
#pragma once

#include "base/task.h"

namespace vx {

class KeyringProbe {
 public:
  virtual ~KeyringProbe() = default;
  // True only when the keyring is known to be unlocked; never throws.
  virtual Task<bool> unlocked() = 0;
  virtual void dispose() {}
};

}  // namespace vx
