// SPDX-License-Identifier: GPL-3.0-or-later
// SecretStore: read access to the desktop keyring, used only to take over
// secrets that earlier versions kept there. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "base/scheduler.h"
#include "base/task.h"

namespace vx {

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The value stored under key, or none when there is no such item.
  // TimeoutError when the keyring does not answer within limit (the lookup
  // is then abandoned); any other exception when the keyring cannot be read.
  virtual Task<std::optional<std::string>> read(std::string key, Duration limit) = 0;

  // Abandons every pending read (they fail with CancelledError).
  virtual void dispose() {}
};

}  // namespace vx
