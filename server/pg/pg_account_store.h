// SPDX-License-Identifier: GPL-3.0-or-later
// PgAccountStore: the AccountStore on PostgreSQL, for several nodes sharing
// one database. Same tables and semantics as SqliteAccountStore; the
// conditional updates (a refresh token used once, a two-factor step only
// forward) are single statements, so two nodes racing on the same token or
// code cannot both win. Main thread only.
#pragma once

#include "server/accounts/account_store.h"
#include "server/pg/pg_db.h"

namespace vx::server {

class PgAccountStore : public AccountStore {
 public:
  // Keeps a reference to db without owning it, so db must outlive the store.
  explicit PgAccountStore(PgDb& db);

  // Returns false, and stores nothing, when the id or email is already in use.
  bool createAccount(const AccountRecord& account) override;
  std::optional<AccountRecord> findAccount(const std::string& id) override;
  std::optional<AccountRecord> findAccountByEmail(const std::string& email) override;
  void setPasswordHash(const std::string& id, const std::string& hash) override;
  // Has no effect once two-factor is enabled; disableTotp() has to come first.
  void setPendingTotp(const std::string& id, const std::string& secret) override;
  void enableTotp(const std::string& id, std::int64_t step) override;
  void disableTotp(const std::string& id) override;
  // True if the step was newer than the last accepted one and is now recorded. Treat false as a
  // refused code.
  bool advanceTotpStep(const std::string& id, std::int64_t step) override;
  std::vector<std::string> deleteAccount(const std::string& id) override;

  void addAccessToken(const TokenRecord& token) override;
  std::optional<TokenRecord> findAccessToken(const std::string& tokenHash) override;
  void addRefreshToken(const TokenRecord& token) override;
  std::optional<TokenRecord> findRefreshToken(const std::string& tokenHash) override;
  // True for the one call that marks the token used; false if it was used before or does not
  // exist.
  bool useRefreshToken(const std::string& tokenHash) override;
  void revokeFamily(const std::string& familyId) override;
  void revokeOtherFamilies(const std::string& accountId, const std::string& keepFamily) override;
  void deleteExpiredTokens(std::int64_t nowMillis) override;

  std::vector<Contact> contacts(const std::string& accountId) override;
  std::optional<Contact> findContact(const std::string& accountId, const std::string& contactId) override;
  // Throws StoreError if the contact id exists, whereas updateContact() and deleteContact() report
  // a missing contact by returning false.
  void createContact(const std::string& accountId, const Contact& contact) override;
  bool updateContact(const std::string& accountId, const Contact& contact) override;
  bool deleteContact(const std::string& accountId, const std::string& contactId) override;

  std::vector<SessionRecord> sessions(const std::string& accountId) override;
  // False if this account already has a record with the same id; the stored record is then left as
  // it was.
  bool addSession(const std::string& accountId, const SessionRecord& record) override;
  std::vector<Contact> contactPage(const std::string& accountId, std::size_t offset, std::size_t limit) override;
  std::size_t contactCount(const std::string& accountId) override;
  std::vector<std::string> contactDeviceIds(const std::string& accountId) override;
  std::vector<SessionRecord> sessionPage(const std::string& accountId, std::size_t offset, std::size_t limit) override;
  // Keeps the newest records, up to keep of them, in the order sessionPage() uses.
  void trimSessions(const std::string& accountId, std::size_t keep) override;

  void putAccessLists(const std::string& accountId, const AccessLists& lists) override;
  AccessLists accessLists(const std::string& accountId) override;

  // Inserts the link or updates the existing one, as a vxId belongs to one account at a time.
  // Linking from another account moves the device.
  void linkDevice(const DeviceLink& link) override;
  std::optional<DeviceLink> findDeviceLink(const std::string& vxId) override;
  std::vector<DeviceLink> deviceLinks(const std::string& accountId) override;
  void setDeviceTrusted(const std::string& vxId, bool trusted) override;
  bool unlinkDevice(const std::string& vxId) override;

  // Adds the amounts to the day's totals rather than replacing them.
  void addUsage(const std::string& day, const std::map<std::string, std::int64_t>& counts) override;
  std::int64_t usageTotal(const std::string& day, const std::string& counter) override;

 private:
  // The query text decides which column the key is compared with; the result columns must come in
  // the order the reader expects.
  std::optional<AccountRecord> readAccount(const std::string& query, const std::string& key);
  std::optional<TokenRecord> readToken(const std::string& query, const std::string& key);
  // Runs one statement; the number of rows it changed.
  template <typename... Args>
  std::size_t change(const std::string& query, Args&&... args) {
    // Each call is its own transaction, so steps that must succeed together call transact()
    // directly. For an UPDATE the number counts matched rows, even if the new values equal the
    // old; an insert skipped by ON CONFLICT DO NOTHING counts 0.
    return db_.transact(
        [&](pqxx::work& tx) { return tx.exec_params(query, std::forward<Args>(args)...).affected_rows(); });
  }

  // Not owned; every statement of the store goes through it.
  PgDb& db_;
};

}  // namespace vx::server
