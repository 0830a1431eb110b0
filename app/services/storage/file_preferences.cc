// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/file_preferences.h"

#include "app/services/storage/config_dirs.h"
#include "app/services/storage/file_io.h"
#include "base/log.h"

namespace vx {
namespace {

// nlohmann's parse messages quote the bytes around the fault; only the
// position is kept so that stored values never reach the log.
std::string describeParseError(const Json::parse_error& e) { return "invalid JSON at byte " + std::to_string(e.byte); }

}  // namespace

std::string FilePreferences::defaultPath() { return ConfigDirs::dataBase() + "/vexel/preferences.json"; }

std::shared_ptr<FilePreferences> FilePreferences::create(std::string path) {
  return std::shared_ptr<FilePreferences>(new FilePreferences(std::move(path)));
}

Task<void> FilePreferences::ensureLoaded() {
  if (loaded_) {
    co_await *loaded_;
    co_return;
  }
  auto self = shared_from_this();
  Completer<void> done;
  // Set before the first suspension, so a caller arriving during the read finds loaded_ and waits
  // instead of starting a second read that could overwrite newer entries.
  loaded_ = done;
  try {
    auto text = co_await FileIo::read(writer_.path());
    if (text) {
      Json parsed = Json::parse(*text);
      if (!parsed.is_object()) throw std::runtime_error("not a JSON object");
      entries_ = std::move(parsed);
    }
  } catch (const Json::parse_error& e) {
    log(LogLevel::kWarning, "preferences file unreadable: " + describeParseError(e));
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("preferences file unreadable: ") + e.what());
  }
  // Completes the copy in loaded_ too, and is reached after the catch blocks as well; otherwise a
  // bad file would leave waiters suspended for good.
  done.complete();
}

Task<std::optional<std::string>> FilePreferences::getString(std::string key) {
  auto self = shared_from_this();
  co_await ensureLoaded();
  auto it = entries_.find(key);
  if (it == entries_.end() || !it->is_string()) co_return std::nullopt;
  co_return it->get<std::string>();
}

Task<std::optional<bool>> FilePreferences::getBool(std::string key) {
  auto self = shared_from_this();
  co_await ensureLoaded();
  auto it = entries_.find(key);
  if (it == entries_.end() || !it->is_boolean()) co_return std::nullopt;
  co_return it->get<bool>();
}

Task<std::optional<std::int64_t>> FilePreferences::getInt(std::string key) {
  auto self = shared_from_this();
  co_await ensureLoaded();
  auto it = entries_.find(key);
  // A stored 5 passes, while 5.0 is parsed as a floating-point number and gives none.
  if (it == entries_.end() || !it->is_number_integer()) co_return std::nullopt;
  co_return it->get<std::int64_t>();
}

Task<void> FilePreferences::setString(std::string key, std::string value) {
  return put(std::move(key), Json(std::move(value)));
}

Task<void> FilePreferences::setBool(std::string key, bool value) { return put(std::move(key), Json(value)); }

Task<void> FilePreferences::setInt(std::string key, std::int64_t value) { return put(std::move(key), Json(value)); }

Task<void> FilePreferences::put(std::string key, Json value) {
  auto self = shared_from_this();
  co_await ensureLoaded();
  // Changed only after the load, since a load finishing later would replace entries_ and lose the
  // new value.
  entries_[key] = std::move(value);
  co_await persist();
}

Task<void> FilePreferences::remove(std::string key) {
  auto self = shared_from_this();
  co_await ensureLoaded();
  // erase returns the number of entries removed, so a missing key costs no file write.
  if (entries_.erase(key) == 0) co_return;
  co_await persist();
}

Task<void> FilePreferences::persist() {
  auto self = shared_from_this();
  // Invalid UTF-8 in a value must not make the whole save throw.
  std::string text = entries_.dump(-1, ' ', false, Json::error_handler_t::replace);
  try {
    co_await writer_.write(std::move(text));
  } catch (const std::exception& e) {
    log(LogLevel::kError, std::string("preferences file write failed: ") + e.what());
  }
}

}  // namespace vx
