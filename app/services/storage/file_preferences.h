// SPDX-License-Identifier: GPL-3.0-or-later
// FilePreferences: the real preferences store. All entries live in one JSON
// object in the per-user data directory ("<data>/vexel/preferences.json"),
// read on first use and then kept in memory; every change rewrites the
// whole file atomically (directory 0700, file 0600). A file that cannot be
// read or parsed is logged and treated as empty; the next change replaces
// it. Main thread only; hold it in a std::shared_ptr (its operations keep
// it alive while they wait).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/services/storage/preferences.h"
#include "app/services/storage/serial_file_writer.h"
#include "base/completer.h"
#include "base/json.h"

namespace vx {

class FilePreferences : public Preferences, public std::enable_shared_from_this<FilePreferences> {
 public:
  // "<data base>/vexel/preferences.json", from the environment now.
  static std::string defaultPath();

  static std::shared_ptr<FilePreferences> create(std::string path = defaultPath());

  Task<std::optional<std::string>> getString(std::string key) override;
  Task<std::optional<bool>> getBool(std::string key) override;
  Task<std::optional<std::int64_t>> getInt(std::string key) override;
  Task<void> setString(std::string key, std::string value) override;
  Task<void> setBool(std::string key, bool value) override;
  Task<void> setInt(std::string key, std::int64_t value) override;
  Task<void> remove(std::string key) override;

 private:
  explicit FilePreferences(std::string path) : writer_(std::move(path)) {}
  Task<void> ensureLoaded();
  Task<void> put(std::string key, Json value);
  Task<void> persist();

  SerialFileWriter writer_;
  Json entries_ = Json::object();
  std::optional<Completer<void>> loaded_;
};

}  // namespace vx
