// SPDX-License-Identifier: GPL-3.0-or-later
// AccountStore: what the account service keeps: accounts, their sign-in
// tokens (only hashes), address books, session histories, access lists,
// the devices linked to each account, and anonymous daily usage totals.
// An interface so that another database (PostgreSQL for a multi-node
// deployment) can stand behind it; SqliteAccountStore is the one in use.
// Implementations throw StoreError when the storage fails. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/account/account.h"
#include "protocol/account/contact.h"
#include "protocol/account/session_record.h"

namespace vx::server {

struct AccountRecord {
  std::string id;            // UUID issued by the service
  std::string email;         // trimmed, lower-cased
  std::string passwordHash;  // libsodium crypto_pwhash_str text (Argon2id)
  std::string displayName;
  std::string locale = "fr";
  std::string fingerprint;  // hardware fingerprint given at registration
  // Base32 TOTP secret: the confirmed one while totpEnabled, else the one
  // waiting for its first code ("" when none).
  std::string totpSecret;
  bool totpEnabled = false;
  std::optional<std::int64_t> totpLastStep;  // last accepted time step
  std::int64_t createdAtMillis = 0;

  Account toAccount() const;
};

// One signed-in session: every token issued for it, rotated or not, shares
// its family id, so that a replayed refresh token can end the whole family.
struct TokenRecord {
  std::string tokenHash;  // SHA-256 hex of the token
  std::string accountId;
  std::string familyId;
  std::int64_t expiresAtMillis = 0;
  bool used = false;  // refresh tokens: already exchanged
};

struct DeviceLink {
  std::string vxId;
  std::string accountId;
  std::string fingerprint;
  bool trusted = false;  // the account marked it trusted
  std::int64_t linkedAtMillis = 0;
};

struct AccessLists {
  std::vector<std::string> allow;
  std::vector<std::string> block;
};

class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // False (nothing written) when the e-mail is taken.
  virtual bool createAccount(const AccountRecord& account) = 0;
  virtual std::optional<AccountRecord> findAccount(const std::string& id) = 0;
  virtual std::optional<AccountRecord> findAccountByEmail(const std::string& email) = 0;
  virtual void setPasswordHash(const std::string& id, const std::string& hash) = 0;
  // Stores a secret that is not in force yet (two-factor stays as it is).
  virtual void setPendingTotp(const std::string& id, const std::string& secret) = 0;
  // Puts two-factor in force with the stored secret; the step is the one of
  // the code that confirmed it.
  virtual void enableTotp(const std::string& id, std::int64_t step) = 0;
  virtual void disableTotp(const std::string& id) = 0;
  // Records an accepted code's step; false when it is not later than the
  // last one recorded (the code was already used).
  virtual bool advanceTotpStep(const std::string& id, std::int64_t step) = 0;
  // Deletes the account with everything it owns; returns the IDs of the
  // devices that were linked to it.
  virtual std::vector<std::string> deleteAccount(const std::string& id) = 0;

  virtual void addAccessToken(const TokenRecord& token) = 0;
  virtual std::optional<TokenRecord> findAccessToken(const std::string& tokenHash) = 0;
  virtual void addRefreshToken(const TokenRecord& token) = 0;
  virtual std::optional<TokenRecord> findRefreshToken(const std::string& tokenHash) = 0;
  // Marks an unused refresh token used; false when it was already used (or
  // is unknown), so that two exchanges of one token cannot both succeed.
  virtual bool useRefreshToken(const std::string& tokenHash) = 0;
  // Ends a session: every access and refresh token of the family.
  virtual void revokeFamily(const std::string& familyId) = 0;
  // Ends every session of the account except keepFamily.
  virtual void revokeOtherFamilies(const std::string& accountId, const std::string& keepFamily) = 0;
  virtual void deleteExpiredTokens(std::int64_t nowMillis) = 0;

  virtual std::vector<Contact> contacts(const std::string& accountId) = 0;
  virtual std::optional<Contact> findContact(const std::string& accountId, const std::string& contactId) = 0;
  // contact.id must be set (issued by the service).
  virtual void createContact(const std::string& accountId, const Contact& contact) = 0;
  // False when the account has no contact with that id.
  virtual bool updateContact(const std::string& accountId, const Contact& contact) = 0;
  virtual bool deleteContact(const std::string& accountId, const std::string& contactId) = 0;

  // Newest first.
  virtual std::vector<SessionRecord> sessions(const std::string& accountId) = 0;
  // False (nothing written) when the account already has a record with that id.
  virtual bool addSession(const std::string& accountId, const SessionRecord& record) = 0;

  // Bounded reads and counts, so that no request costs in proportion to
  // everything an account holds: at most limit items from offset on, in
  // the order of contacts() and sessions().
  virtual std::vector<Contact> contactPage(const std::string& accountId, std::size_t offset, std::size_t limit) = 0;
  virtual std::size_t contactCount(const std::string& accountId) = 0;
  // The device IDs of the account's contacts, without the rest of them.
  virtual std::vector<std::string> contactDeviceIds(const std::string& accountId) = 0;
  virtual std::vector<SessionRecord> sessionPage(const std::string& accountId, std::size_t offset,
                                                 std::size_t limit) = 0;
  // Deletes the account's oldest records beyond the newest keep.
  virtual void trimSessions(const std::string& accountId, std::size_t keep) = 0;

  virtual void putAccessLists(const std::string& accountId, const AccessLists& lists) = 0;
  virtual AccessLists accessLists(const std::string& accountId) = 0;

  // Links (or moves) a device to link.accountId. A device that changes
  // account loses its trusted mark; one linked again to the same account
  // keeps it.
  virtual void linkDevice(const DeviceLink& link) = 0;
  virtual std::optional<DeviceLink> findDeviceLink(const std::string& vxId) = 0;
  virtual std::vector<DeviceLink> deviceLinks(const std::string& accountId) = 0;
  virtual void setDeviceTrusted(const std::string& vxId, bool trusted) = 0;
  // False when the device was not linked.
  virtual bool unlinkDevice(const std::string& vxId) = 0;

  // Adds each count to the day's total of its counter, in one transaction.
  virtual void addUsage(const std::string& day, const std::map<std::string, std::int64_t>& counts) = 0;
  virtual std::int64_t usageTotal(const std::string& day, const std::string& counter) = 0;
};

}  // namespace vx::server
