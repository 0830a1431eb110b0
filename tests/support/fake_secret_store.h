// SPDX-License-Identifier: GPL-3.0-or-later
// FakeSecretStore: a desktop keyring for tests. It answers from `items`,
// fails every read with `error` when set, or never answers when `hang` is
// true (so the caller's time limit fires on the current scheduler). It
// records the keys asked for and the limits given. Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/storage/secret_store.h"

namespace vx::test {

class FakeSecretStore : public SecretStore {
 public:
  std::map<std::string, std::string> items;
  std::optional<std::string> error;
  bool hang = false;
  std::vector<std::string> readKeys;
  std::vector<Duration> limits;

  Task<std::optional<std::string>> read(std::string key, Duration limit) override;
};

}  // namespace vx::test
