// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/local_store.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/services/storage/busctl_keyring_probe.h"
#include "app/services/storage/config_dirs.h"
#include "app/services/storage/file_preferences.h"
#include "app/services/storage/libsecret_store.h"
#include "base/base64.h"
#include "base/json_write.h"
#include "base/log.h"
#include "base/scheduler.h"

namespace vx {
namespace {

// Bounds each keyring read in readSecret, after which the secrets file is consulted instead.
// loadDeviceKeyPair makes two reads in turn, so an unresponsive keyring can cost it 2 x 4 = 8
// seconds.
constexpr Duration kKeyringReadLimit = std::chrono::seconds(4);

namespace key {
// These strings are the names under which data already lies on disk, so changing one makes the
// stored item look absent.
constexpr const char* settings = "vx.settings";
constexpr const char* contacts = "vx.contacts";
constexpr const char* deletedContacts = "vx.contacts.deleted";
constexpr const char* history = "vx.history";
constexpr const char* account = "vx.account";
constexpr const char* connectionLog = "vx.connection_log";
constexpr const char* vxId = "vx.id";
constexpr const char* machineId = "vx.machine_id";
constexpr const char* failedAttempts = "vx.security.failed_attempts";
constexpr const char* keyringMigrated = "vx.linux.keyring_migrated";
// Put before a secret's name to form its older preference entry, as in "fallback.vx.device.token".
constexpr const char* fallbackPrefix = "fallback.";

// Names from here on go to readSecret and writeSecret. The same string serves as the keyring
// lookup key, the entry in the secrets file and the tail of the fallback entry.
constexpr const char* accessToken = "vx.auth.access";
constexpr const char* refreshToken = "vx.auth.refresh";
constexpr const char* deviceToken = "vx.device.token";
constexpr const char* privateKey = "vx.device.private_key";
constexpr const char* publicKey = "vx.device.public_key";
constexpr const char* permanentPasswordHash = "vx.security.permanent_password_hash";
constexpr const char* remotePasswordPrefix = "vx.remote.password.";
}  // namespace key

// Exactly 32 bytes from standard Base64, or none.
std::optional<std::array<std::uint8_t, 32>> key32(const std::string& text) {
  std::vector<std::uint8_t> bytes = base64::decode(text);
  std::optional<std::array<std::uint8_t, 32>> out;
  if (bytes.size() == 32) {
    out.emplace();
    std::memcpy(out->data(), bytes.data(), 32);
  }
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});  // may be a private key
  return out;
}

// Digits come out lowest first and are inserted at the front: 71 gives 'z' (71 % 36 = 35), then
// '1' (71 / 36 = 1), so "1z". Zero needs its own return because the loop would yield an empty
// string.
std::string base36(std::uint64_t n) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (n == 0) return "0";
  std::string out;
  while (n > 0) {
    out.insert(out.begin(), digits[n % 36]);
    n /= 36;
  }
  return out;
}

// Sixteen bytes from the microsecond clock, URL-safe Base64, then the clock
// in base 36. Only used when the system offers no machine identifier.
std::string generateMachineId() {
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) {
    auto micros = static_cast<std::uint64_t>(nowWallMicros());
    bytes[i] = static_cast<std::uint8_t>((micros >> (i % 8)) & 0xff);
  }
  std::string id = base64::encode(bytes);
  for (char& c : id) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return id + base36(static_cast<std::uint64_t>(nowWallMicros()));
}

}  // namespace

std::shared_ptr<LocalStore> LocalStore::create(Deps deps) {
  return std::shared_ptr<LocalStore>(new LocalStore(std::move(deps)));
}

// configBase is copied rather than moved because both appDir_ and secrets_ derive from it.
// sessionPasswordWriter_ reads appDir_, which is initialised earlier because the header declares
// it first.
LocalStore::LocalStore(Deps deps)
    : appDir_(deps.configBase.value_or(ConfigDirs::configBase()) + "/vexel"),
      prefs_(deps.preferences ? std::move(deps.preferences) : FilePreferences::create()),
      secretStore_(deps.secretStore ? std::move(deps.secretStore) : std::make_shared<LibsecretStore>()),
      keyringProbe_(deps.keyringProbe ? std::move(deps.keyringProbe) : std::make_shared<BusctlKeyringProbe>()),
      secrets_(SecretsFile::create(deps.configBase.value_or(ConfigDirs::configBase()))),
      sessionPasswordWriter_(appDir_ + "/session_password") {
  // The first append has no predecessor, so the tail starts out completed; otherwise that append
  // would wait forever.
  logTail_.complete();
}

LocalStore::~LocalStore() { dispose(); }

// Reached from the destructor as well as from callers, so it may run twice on the same backends.
void LocalStore::dispose() {
  secretStore_->dispose();
  keyringProbe_->dispose();
}

// ---------------------------------------------------------------- preferences

Task<std::optional<Json>> LocalStore::loadJson(std::string name) {
  auto self = shared_from_this();
  auto text = co_await prefs_->getString(name);
  if (!text) co_return std::nullopt;
  try {
    co_return Json::parse(*text);
  } catch (const std::exception&) {
    // None covers both a missing item and text that does not parse, so callers treat the two
    // alike.
    co_return std::nullopt;
  }
}

template <class Record>
Task<std::vector<Record>> LocalStore::loadList(std::string name) {
  auto self = shared_from_this();
  auto json = co_await loadJson(name);
  std::vector<Record> out;
  if (!json || !json->is_array()) co_return out;
  try {
    for (const auto& element : *json) {
      // A non-object element gives up the list just as a throwing fromJson does: with three
      // elements and a bad second one, the first is dropped too.
      if (!element.is_object()) co_return std::vector<Record>{};
      out.push_back(Record::fromJson(element));
    }
  } catch (const std::exception&) {
    // One bad element spoils the whole list: no partial recovery.
    co_return std::vector<Record>{};
  }
  co_return out;
}

template <class Record>
Task<void> LocalStore::saveList(std::string name, const std::vector<Record>& records) {
  // This is not a coroutine: records is turned into text before the return. As a coroutine it
  // could outlive the vector, since saveContacts and saveHistory pass their own parameters by
  // reference.
  Json array = Json::array();
  for (const auto& r : records) array.push_back(r.toJson());
  return prefs_->setString(std::move(name), dumpJson(array));
}

Task<AppSettings> LocalStore::loadSettings() {
  auto self = shared_from_this();
  auto json = co_await loadJson(key::settings);
  if (json) {
    try {
      co_return AppSettings::fromJson(*json);
    } catch (const std::exception&) {
    }
  }
  // Reached when nothing is stored, the text does not parse or fromJson throws.
  co_return AppSettings{};
}

Task<void> LocalStore::saveSettings(AppSettings settings) {
  return prefs_->setString(key::settings, dumpJson(settings.toJson()));
}

Task<std::vector<Contact>> LocalStore::loadContacts() { return loadList<Contact>(key::contacts); }

Task<void> LocalStore::saveContacts(std::vector<Contact> contacts) { return saveList(key::contacts, contacts); }

Task<std::vector<SessionRecord>> LocalStore::loadHistory() { return loadList<SessionRecord>(key::history); }

Task<void> LocalStore::saveHistory(std::vector<SessionRecord> history) { return saveList(key::history, history); }

Task<std::vector<ConnectionLogEntry>> LocalStore::loadConnectionLog() {
  return loadList<ConnectionLogEntry>(key::connectionLog);
}

Task<void> LocalStore::appendConnectionLog(ConnectionLogEntry entry) {
  auto self = shared_from_this();
  // One read-modify-write at a time: two that overlap both read the list
  // without the other's entry, and the later write drops the earlier one.
  Completer<void> mine;
  // Taking the old tail and leaving mine happens before any suspension, so the queue follows call
  // order. With A running, B gets A's completer and C gets B's.
  Completer<void> before = std::exchange(logTail_, mine);
  co_await before;  // completed by the previous append whatever became of it
  // The destructor completes mine on the way out, after an exception too; a missed completion
  // would block all later appends.
  struct Release {
    Completer<void> done;
    ~Release() { done.complete(); }
  } release{mine};
  auto entries = co_await loadConnectionLog();
  entries.push_back(entry);
  if (entries.size() > kConnectionLogLimit) {
    // Drops from the front, where the oldest entries are: 501 entries lose 501 - 500 = 1.
    entries.erase(entries.begin(), entries.end() - kConnectionLogLimit);
  }
  co_await saveList(key::connectionLog, entries);
  connectionLogAppended_.emit(entry);
}

Task<std::map<std::string, std::string>> LocalStore::loadDeletedContacts() {
  auto self = shared_from_this();
  auto json = co_await loadJson(key::deletedContacts);
  std::map<std::string, std::string> out;
  if (!json || !json->is_object()) co_return out;
  try {
    for (const auto& [vxId, serverId] : json->items()) out[vxId] = scalarToText(serverId);
  } catch (const std::exception&) {
    // One entry that throws discards those already collected.
    co_return std::map<std::string, std::string>{};
  }
  co_return out;
}

Task<void> LocalStore::saveDeletedContacts(std::map<std::string, std::string> deleted) {
  // Starts as an object so that an empty map is stored as {}; a default-constructed Json would be
  // null.
  Json obj = Json::object();
  for (const auto& [vxId, serverId] : deleted) obj[vxId] = serverId;
  return prefs_->setString(key::deletedContacts, dumpJson(obj));
}

Task<std::optional<Account>> LocalStore::loadAccount() {
  auto self = shared_from_this();
  auto json = co_await loadJson(key::account);
  if (!json) co_return std::nullopt;
  try {
    co_return Account::fromJson(*json);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

Task<void> LocalStore::saveAccount(std::optional<Account> account) {
  if (!account) return prefs_->remove(key::account);
  return prefs_->setString(key::account, dumpJson(account->toJson()));
}

Task<std::optional<std::string>> LocalStore::loadVxId() { return prefs_->getString(key::vxId); }

Task<void> LocalStore::saveVxId(std::string id) { return prefs_->setString(key::vxId, std::move(id)); }

Task<std::int64_t> LocalStore::failedAttempts() {
  auto self = shared_from_this();
  co_return (co_await prefs_->getInt(key::failedAttempts)).value_or(0);
}

Task<void> LocalStore::setFailedAttempts(std::int64_t n) { return prefs_->setInt(key::failedAttempts, n); }

Task<std::string> LocalStore::machineId() {
  auto self = shared_from_this();
  if (auto stored = co_await prefs_->getString(key::machineId)) co_return *stored;
  std::string id = generateMachineId();
  // Stored before it is returned, so a call made afterwards reads the same identifier back.
  co_await prefs_->setString(key::machineId, id);
  co_return id;
}

// -------------------------------------------------------------------- secrets

Task<std::optional<std::string>> LocalStore::readSecret(std::string name) {
  auto self = shared_from_this();
  // The map must be loaded first: a load finishing after set would replace the map and lose the
  // value.
  co_await secrets_->load();

  bool migrated = (co_await prefs_->getBool(key::keyringMigrated)).value_or(false);
  // The short circuit keeps the probe from running once the migration flag is set. A locked
  // keyring skips only this read; the next call probes again.
  if (!migrated && co_await keyringProbe_->unlocked()) {
    std::optional<std::string> fromKeyring;
    try {
      fromKeyring = co_await secretStore_->read(name, kKeyringReadLimit);
    } catch (const std::exception& e) {
      // A failure caught here leaves fromKeyring empty, so the lookup goes on to the secrets file
      // and the migration flag stays unset.
      log(LogLevel::kError, std::string("secure storage read failed: ") + e.what());
    }
    if (fromKeyring) {
      // Copied and saved before the flag is set, so a stop in between only means that the keyring
      // is asked again.
      secrets_->set(name, *fromKeyring);
      co_await secrets_->save();
      // The device token is the last item earlier versions kept in the
      // keyring; once it is here the keyring is never asked again.
      if (name == key::deviceToken) co_await prefs_->setBool(key::keyringMigrated, true);
      co_return fromKeyring;
    }
  }

  std::optional<std::string> value = secrets_->get(name);
  // Remembers where the value came from: one already in the map causes no file write, while one
  // from the fallback entry is copied over.
  bool inMap = value.has_value();
  if (!value) value = co_await prefs_->getString(key::fallbackPrefix + name);
  if (value && !inMap) {
    secrets_->set(name, *value);
    co_await secrets_->save();
  }
  co_return value;
}

Task<void> LocalStore::writeSecret(std::string name, std::optional<std::string> value) {
  auto self = shared_from_this();
  co_await secrets_->load();
  if (value) {
    secrets_->set(name, std::move(*value));
  } else {
    secrets_->remove(name);
  }
  co_await secrets_->save();
  // Comes last, so the older entry goes only after the save was attempted. It has to go even when
  // value is none, or the next readSecret would find it and bring the removed secret back.
  co_await prefs_->remove(key::fallbackPrefix + name);
}

Task<std::optional<std::string>> LocalStore::loadAccessToken() { return readSecret(key::accessToken); }

Task<std::optional<std::string>> LocalStore::loadRefreshToken() { return readSecret(key::refreshToken); }

Task<void> LocalStore::saveAuthTokens(std::optional<std::string> access, std::optional<std::string> refresh) {
  auto self = shared_from_this();
  // Each token is handled on its own: none for one removes that one, whatever the other argument
  // holds.
  co_await writeSecret(key::accessToken, std::move(access));
  co_await writeSecret(key::refreshToken, std::move(refresh));
}

Task<std::optional<std::string>> LocalStore::loadDeviceToken() { return readSecret(key::deviceToken); }

Task<void> LocalStore::saveDeviceToken(std::string token) { return writeSecret(key::deviceToken, std::move(token)); }

Task<std::optional<DeviceKeyPair>> LocalStore::loadDeviceKeyPair() {
  auto self = shared_from_this();
  auto priv = co_await readSecret(key::privateKey);
  auto pub = co_await readSecret(key::publicKey);
  if (!priv || !pub) co_return std::nullopt;
  // Text of the wrong length counts like a missing key: 31 decoded bytes in either half give none
  // for the whole pair.
  auto privBytes = key32(*priv);
  auto pubBytes = key32(*pub);
  if (!privBytes || !pubBytes) co_return std::nullopt;
  DeviceKeyPair pair;
  pair.privateKey = *privBytes;
  pair.publicKey = *pubBytes;
  co_return pair;
}

Task<void> LocalStore::saveDeviceKeyPair(DeviceKeyPair pair) {
  auto self = shared_from_this();
  co_await writeSecret(key::privateKey, base64::encode(pair.privateKey));
  co_await writeSecret(key::publicKey, base64::encode(pair.publicKey));
}

Task<std::optional<std::string>> LocalStore::loadPermanentPasswordHash() {
  return readSecret(key::permanentPasswordHash);
}

Task<void> LocalStore::savePermanentPasswordHash(std::optional<std::string> digest) {
  return writeSecret(key::permanentPasswordHash, std::move(digest));
}

Task<std::optional<std::string>> LocalStore::loadRemotePassword(std::string id) {
  // Each id has its own entry: 123456789 is kept under "vx.remote.password.123456789".
  return readSecret(key::remotePasswordPrefix + id);
}

Task<void> LocalStore::saveRemotePassword(std::string id, std::optional<std::string> password) {
  return writeSecret(key::remotePasswordPrefix + id, std::move(password));
}

// ------------------------------------------------------------ session export

Task<void> LocalStore::exportSessionPassword(std::string password) {
  auto self = shared_from_this();
  // The file ends in a newline that is not part of the password, so a reader has to strip it.
  try {
    // Written through a 0600 temporary file, so the password is never
    // readable by others, not even for a moment.
    co_await sessionPasswordWriter_.write(password + "\n");
  } catch (const std::exception&) {
    // Other tools merely miss the current password; nothing to report.
  }
}

}  // namespace vx
