// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_preferences.h"

#include "base/completer.h"

namespace vx::test {

// Serves typed reads and writes from one map of JSON values. A read yields nullopt both for a
// missing key and for a value of another type, so wrongly typed seeds look absent rather than
// raising.
Task<std::optional<std::string>> FakePreferences::getString(std::string key) {
  auto it = entries.find(key);
  std::optional<std::string> value;
  if (it != entries.end() && it->second.is_string()) value = it->second.get<std::string>();
  if (answerLater) co_await delay(Duration(0));  // read now, answered later, as from disk
  co_return value;
}

Task<std::optional<bool>> FakePreferences::getBool(std::string key) {
  auto it = entries.find(key);
  if (it == entries.end() || !it->second.is_boolean()) co_return std::nullopt;
  co_return it->second.get<bool>();
}

Task<std::optional<std::int64_t>> FakePreferences::getInt(std::string key) {
  auto it = entries.find(key);
  // No conversion takes place: a stored 3.0 or "3" reads as nullopt.
  if (it == entries.end() || !it->second.is_number_integer()) co_return std::nullopt;
  co_return it->second.get<std::int64_t>();
}

Task<void> FakePreferences::setString(std::string key, std::string value) {
  entries[key] = value;
  // Storing the value already held counts as well.
  ++writes;
  co_return;
}

Task<void> FakePreferences::setBool(std::string key, bool value) {
  entries[key] = value;
  ++writes;
  co_return;
}

Task<void> FakePreferences::setInt(std::string key, std::int64_t value) {
  entries[key] = value;
  ++writes;
  co_return;
}

Task<void> FakePreferences::remove(std::string key) {
  // erase() returns 0 for a missing key, so removing nothing is not counted.
  if (entries.erase(key)) ++writes;
  co_return;
}

}  // namespace vx::test
