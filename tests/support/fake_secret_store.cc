// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_secret_store.h"

#include <stdexcept>

#include "base/completer.h"

namespace vx::test {

// Records the key and limit before picking an outcome, so failed and hanging reads are recorded
// too; hang takes precedence over error, and error over items.
Task<std::optional<std::string>> FakeSecretStore::read(std::string key, Duration limit) {
  readKeys.push_back(key);
  limits.push_back(limit);
  if (hang) {
    Completer<std::optional<std::string>> never;
    co_return co_await never.future(limit);
  }
  if (error) throw std::runtime_error(*error);
  auto it = items.find(key);
  if (it == items.end()) co_return std::nullopt;
  co_return it->second;
}

}  // namespace vx::test
