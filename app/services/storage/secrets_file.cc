// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/secrets_file.h"

#include "app/services/storage/file_io.h"
#include "base/json_write.h"
#include "base/log.h"

namespace vx {

std::shared_ptr<SecretsFile> SecretsFile::create(const std::string& configBase) {
  return std::shared_ptr<SecretsFile>(
      new SecretsFile(configBase + "/vexel/secrets.json", configBase + "/tolvane/secrets.json"));
}

Task<void> SecretsFile::load() {
  if (!loaded_) {
    loaded_.emplace();
    Task<void> reading = readOnce(*loaded_);  // completes loaded_ itself
  }
  // The local copy shares the completion but lives in this coroutine, so the wait does not go
  // through a member.
  Completer<void> loaded = *loaded_;
  co_await loaded;
}

Task<void> SecretsFile::readOnce(Completer<void> done) {
  auto self = shared_from_this();
  bool fromLegacy = false;
  try {
    auto text = co_await FileIo::read(path());
    if (!text && co_await FileIo::exists(legacyPath_)) {
      log("secrets: reading the Tolvane file, rewritten under vexel/ on the next save");
      fromLegacy = true;
      text = co_await FileIo::read(legacyPath_);
    }
    Json parsed = Json::object();
    if (text) {
      parsed = Json::parse(*text);
      if (!parsed.is_object()) throw std::runtime_error("not a JSON object");
    }
    // Assigned only after parsing and the object check succeed, so a bad file leaves map_
    // untouched.
    map_ = std::move(parsed);
  } catch (const Json::parse_error& e) {
    // The parser's own message quotes the bytes near the fault, which may be
    // a secret; only the position goes to the log.
    log(LogLevel::kWarning, "secrets file unreadable: invalid JSON at byte " + std::to_string(e.byte));
    fromLegacy = false;
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("secrets file unreadable: ") + e.what());
    fromLegacy = false;
  }
  // Runs before done completes, so waiters resume once the rewrite was attempted. save must not
  // await load, which would wait on this very coroutine.
  if (fromLegacy && !map_.empty()) co_await save();
  done.complete();
}

std::optional<std::string> SecretsFile::get(const std::string& key) const {
  auto it = map_.find(key);
  if (it == map_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void SecretsFile::set(const std::string& key, std::string value) { map_[key] = std::move(value); }

void SecretsFile::remove(const std::string& key) { map_.erase(key); }

Task<void> SecretsFile::save() {
  auto self = shared_from_this();
  std::string text = dumpJson(map_);  // the state at the moment the save begins
  // A failed write is not raised; the map keeps the change and the next save writes it again.
  try {
    co_await writer_.write(std::move(text));
  } catch (const std::exception& e) {
    log(LogLevel::kError, std::string("secrets file write failed: ") + e.what());
  }
}

}  // namespace vx
