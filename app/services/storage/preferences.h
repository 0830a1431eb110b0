// SPDX-License-Identifier: GPL-3.0-or-later
// Preferences: the per-user key-value store for non-secret items. Values are
// strings, booleans or integers under string keys; reading a key with the
// wrong type gives none. Writes never throw: the value is kept in memory
// and a failed save is logged by the implementation. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/task.h"

namespace vx {

class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual Task<std::optional<std::string>> getString(std::string key) = 0;
  virtual Task<std::optional<bool>> getBool(std::string key) = 0;
  virtual Task<std::optional<std::int64_t>> getInt(std::string key) = 0;

  virtual Task<void> setString(std::string key, std::string value) = 0;
  virtual Task<void> setBool(std::string key, bool value) = 0;
  virtual Task<void> setInt(std::string key, std::int64_t value) = 0;
  // Removing a missing key does nothing.
  virtual Task<void> remove(std::string key) = 0;
};

}  // namespace vx
