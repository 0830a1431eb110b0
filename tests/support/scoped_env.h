// SPDX-License-Identifier: GPL-3.0-or-later
// ScopedEnv: sets or unsets environment variables for a scope and restores
// their previous values (or absence) afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vx::test {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void remember(const std::string& name);
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vx::test
