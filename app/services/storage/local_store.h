// SPDX-License-Identifier: GPL-3.0-or-later
// LocalStore: the one component that reads and writes the application's
// persistent state on this machine. Non-secret items (settings, address
// book, history, account, connection log, identifiers, counters) live in the
// Preferences store; secrets (tokens, device keys, password digests,
// remembered passwords) in the private SecretsFile under the configuration
// directory. Reading a secret also takes over what earlier versions left
// behind: items of the desktop keyring (while it is unlocked and until the
// device token was found there), the earlier product's secrets file, and
// "fallback." preference entries. The current session password is exported
// to a private file for other local tools.
//
// Undecodable stored items fall back to their defaults; file problems are
// logged and never raised. One instance, owned by the controller and shared
// with the API client through AuthTokenStore. Main thread only; hold it in a
// std::shared_ptr (operations keep it alive while they wait).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/models.h"
#include "app/services/storage/auth_token_store.h"
#include "app/services/storage/keyring_probe.h"
#include "app/services/storage/preferences.h"
#include "app/services/storage/secret_store.h"
#include "app/services/storage/secrets_file.h"
#include "app/services/storage/serial_file_writer.h"
#include "base/completer.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx {

class LocalStore : public AuthTokenStore, public std::enable_shared_from_this<LocalStore> {
 public:
  // What the store works with; anything left empty gets the real one.
  struct Deps {
    std::shared_ptr<Preferences> preferences;    // FilePreferences in the data directory
    std::shared_ptr<SecretStore> secretStore;    // LibsecretStore
    std::shared_ptr<KeyringProbe> keyringProbe;  // BusctlKeyringProbe running "busctl"
    std::optional<std::string> configBase;       // ConfigDirs::configBase()
  };

  static std::shared_ptr<LocalStore> create(Deps deps = {});
  ~LocalStore() override;

  // The application's own directory ("<config base>/vexel").
  const std::string& appDir() const { return appDir_; }

  // --- Preference items
  Task<AppSettings> loadSettings();
  Task<void> saveSettings(AppSettings settings);
  Task<std::vector<Contact>> loadContacts();
  Task<void> saveContacts(std::vector<Contact> contacts);
  // Newest first.
  Task<std::vector<SessionRecord>> loadHistory();
  Task<void> saveHistory(std::vector<SessionRecord> history);
  // Oldest first, at most kConnectionLogLimit entries.
  Task<std::vector<ConnectionLogEntry>> loadConnectionLog();
  // Appends run one after another, in the order they were asked for.
  Task<void> appendConnectionLog(ConnectionLogEntry entry);
  // Emits each entry once it is stored, for views of the log.
  Stream<ConnectionLogEntry>& connectionLogAppended() { return connectionLogAppended_; }
  // Device ID of a deleted contact -> that contact's server id.
  Task<std::map<std::string, std::string>> loadDeletedContacts();
  Task<void> saveDeletedContacts(std::map<std::string, std::string> deleted);
  Task<std::optional<Account>> loadAccount();
  // None removes the stored account.
  Task<void> saveAccount(std::optional<Account> account);
  Task<std::optional<std::string>> loadVxId();
  Task<void> saveVxId(std::string id);
  Task<std::int64_t> failedAttempts();
  Task<void> setFailedAttempts(std::int64_t n);
  // The stored machine identifier, generated and stored on the first call.
  Task<std::string> machineId();

  // --- Secrets (none removes)
  Task<std::optional<std::string>> loadAccessToken() override;
  Task<std::optional<std::string>> loadRefreshToken() override;
  Task<void> saveAuthTokens(std::optional<std::string> access, std::optional<std::string> refresh) override;
  Task<std::optional<std::string>> loadDeviceToken();
  Task<void> saveDeviceToken(std::string token);
  // None when either half is missing or not 32 bytes of Base64.
  Task<std::optional<DeviceKeyPair>> loadDeviceKeyPair();
  Task<void> saveDeviceKeyPair(DeviceKeyPair pair);
  Task<std::optional<std::string>> loadPermanentPasswordHash();
  Task<void> savePermanentPasswordHash(std::optional<std::string> digest);
  // id: the device's digits-only ID.
  Task<std::optional<std::string>> loadRemotePassword(std::string id);
  Task<void> saveRemotePassword(std::string id, std::optional<std::string> password);

  // Writes the session password file ("<app dir>/session_password", 0600).
  // Failures are ignored silently.
  Task<void> exportSessionPassword(std::string password);

  // Abandons pending keyring reads and a running keyring probe.
  void dispose();

  static constexpr std::size_t kConnectionLogLimit = 500;

 private:
  explicit LocalStore(Deps deps);

  Task<std::optional<std::string>> readSecret(std::string key);
  Task<void> writeSecret(std::string key, std::optional<std::string> value);
  Task<std::optional<Json>> loadJson(std::string key);
  template <class Record>
  Task<std::vector<Record>> loadList(std::string key);
  template <class Record>
  Task<void> saveList(std::string key, const std::vector<Record>& records);

  std::string appDir_;
  std::shared_ptr<Preferences> prefs_;
  std::shared_ptr<SecretStore> secretStore_;
  std::shared_ptr<KeyringProbe> keyringProbe_;
  std::shared_ptr<SecretsFile> secrets_;
  SerialFileWriter sessionPasswordWriter_;
  Stream<ConnectionLogEntry> connectionLogAppended_;
  // Completed when the last append started has stored its entry: appends
  // run one after another.
  Completer<void> logTail_;
};

}  // namespace vx
