// SPDX-License-Identifier: GPL-3.0-or-later
// FakePreferences: an in-memory Preferences for tests. Entries are plain
// JSON values so tests can seed any type (including wrong ones) and inspect
// exactly what was stored. Main thread only.
#pragma once

#include <map>
#include <string>

#include "app/services/storage/preferences.h"
#include "base/json.h"

namespace vx::test {

class FakePreferences : public Preferences {
 public:
  std::map<std::string, Json> entries;
  int writes = 0;  // set and remove calls that changed something
  // Text reads answer on a later turn of the main loop, as a store that
  // reads from disk does, so that callers' overlapping reads show.
  bool answerLater = false;

  bool has(const std::string& key) const { return entries.count(key) > 0; }

  Task<std::optional<std::string>> getString(std::string key) override;
  Task<std::optional<bool>> getBool(std::string key) override;
  Task<std::optional<std::int64_t>> getInt(std::string key) override;
  Task<void> setString(std::string key, std::string value) override;
  Task<void> setBool(std::string key, bool value) override;
  Task<void> setInt(std::string key, std::int64_t value) override;
  Task<void> remove(std::string key) override;
};

}  // namespace vx::test
