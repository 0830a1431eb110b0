// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/pg/pg_account_store.h"

#include <array>

namespace vx::server {

namespace {

// Appended to, never edited. The same tables as the SQLite store; times are
// Unix milliseconds in BIGINT.
constexpr std::array<std::string_view, 1> kSchema = {
    "CREATE TABLE accounts ("
    " id TEXT PRIMARY KEY,"
    " email TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " display_name TEXT NOT NULL,"
    " locale TEXT NOT NULL,"
    " fingerprint TEXT NOT NULL,"
    " totp_secret TEXT NOT NULL,"
    " totp_enabled BOOLEAN NOT NULL,"
    " totp_last_step BIGINT,"
    " created_at BIGINT NOT NULL);"
    "CREATE TABLE access_tokens ("
    " token_hash TEXT PRIMARY KEY,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " family_id TEXT NOT NULL,"
    " expires_at BIGINT NOT NULL);"
    "CREATE INDEX access_tokens_family ON access_tokens(family_id);"
    "CREATE INDEX access_tokens_account ON access_tokens(account_id);"
    "CREATE TABLE refresh_tokens ("
    " token_hash TEXT PRIMARY KEY,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " family_id TEXT NOT NULL,"
    " expires_at BIGINT NOT NULL,"
    " used BOOLEAN NOT NULL);"
    "CREATE INDEX refresh_tokens_family ON refresh_tokens(family_id);"
    "CREATE INDEX refresh_tokens_account ON refresh_tokens(account_id);"
    "CREATE TABLE contacts ("
    " seq BIGSERIAL,"
    " id TEXT PRIMARY KEY,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " vx_id TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " tags TEXT NOT NULL,"
    " trusted BOOLEAN NOT NULL,"
    " last_connected TEXT,"
    " platform TEXT,"
    " created_at BIGINT NOT NULL);"
    "CREATE INDEX contacts_account ON contacts(account_id);"
    "CREATE TABLE session_records ("
    " seq BIGSERIAL,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " id TEXT NOT NULL,"
    " remote_vx_id TEXT NOT NULL,"
    " remote_name TEXT NOT NULL,"
    " direction TEXT NOT NULL,"
    " started_at TEXT NOT NULL,"
    " started_at_ms BIGINT NOT NULL,"
    " duration_s BIGINT NOT NULL,"
    " transport TEXT NOT NULL,"
    " PRIMARY KEY (account_id, id));"
    "CREATE TABLE access_lists ("
    " account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " allow_list TEXT NOT NULL,"
    " block_list TEXT NOT NULL);"
    "CREATE TABLE device_links ("
    " vx_id TEXT PRIMARY KEY,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " fingerprint TEXT NOT NULL,"
    " trusted BOOLEAN NOT NULL,"
    " linked_at BIGINT NOT NULL);"
    "CREATE INDEX device_links_account ON device_links(account_id);"
    "CREATE TABLE usage_daily ("
    " day TEXT NOT NULL,"
    " counter TEXT NOT NULL,"
    " total BIGINT NOT NULL,"
    " PRIMARY KEY (day, counter))",
};

// readAccount() picks these columns by position, 0 for id up to 9 for created_at. A column
// inserted in the middle shifts every later index there, so both change together.
const std::string kAccountColumns =
    "id, email, password_hash, display_name, locale, fingerprint, totp_secret, totp_enabled, totp_last_step,"
    " created_at";

}  // namespace

// The schema goes to migrate() before the constructor returns, so no other method of this store
// can run its statements ahead of that call.
PgAccountStore::PgAccountStore(PgDb& db) : db_(db) { db_.migrate("accounts", kSchema); }

// False means the id or the email is already taken: both are unique, and ON CONFLICT DO NOTHING
// turns either clash into zero inserted rows instead of an error. The check and the insert are one
// statement, so two nodes registering the same email at once get one true and one false.
bool PgAccountStore::createAccount(const AccountRecord& a) {
  // A named local because step.c_str() below must stay valid until change() has run. The null
  // pointer passed when there is no step is stored as SQL NULL, which advanceTotpStep() treats as
  // no code accepted yet.
  const std::string step = a.totpLastStep ? std::to_string(*a.totpLastStep) : std::string();
  return change(
             "INSERT INTO accounts (id, email, password_hash, display_name, locale, fingerprint, totp_secret,"
             " totp_enabled, totp_last_step, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)"
             " ON CONFLICT DO NOTHING",
             a.id, a.email, a.passwordHash, a.displayName, a.locale, a.fingerprint, a.totpSecret, a.totpEnabled,
             a.totpLastStep ? step.c_str() : nullptr, static_cast<long long>(a.createdAtMillis)) == 1;
}

// Shared by the two account lookups. The query must select kAccountColumns and take one parameter,
// the key; as id and email are both unique, at most one row comes back, and none gives nullopt.
std::optional<AccountRecord> PgAccountStore::readAccount(const std::string& query, const std::string& key) {
  return db_.transact([&](pqxx::work& tx) -> std::optional<AccountRecord> {
    const pqxx::result r = tx.exec_params(query, key);
    if (r.empty()) return std::nullopt;
    const pqxx::row row = r[0];
    AccountRecord a;
    a.id = row[0].as<std::string>();
    a.email = row[1].as<std::string>();
    a.passwordHash = row[2].as<std::string>();
    a.displayName = row[3].as<std::string>();
    a.locale = row[4].as<std::string>();
    a.fingerprint = row[5].as<std::string>();
    a.totpSecret = row[6].as<std::string>();
    a.totpEnabled = row[7].as<bool>();
    // The one column of the ten that may be NULL; reading it as a number without this test would
    // throw. NULL leaves totpLastStep unset.
    if (!row[8].is_null()) a.totpLastStep = row[8].as<long long>();
    a.createdAtMillis = row[9].as<long long>();
    return a;
  });
}

std::optional<AccountRecord> PgAccountStore::findAccount(const std::string& id) {
  static const std::string query = "SELECT " + kAccountColumns + " FROM accounts WHERE id = $1";
  return readAccount(query, id);
}

std::optional<AccountRecord> PgAccountStore::findAccountByEmail(const std::string& email) {
  static const std::string query = "SELECT " + kAccountColumns + " FROM accounts WHERE email = $1";
  return readAccount(query, email);
}

void PgAccountStore::setPasswordHash(const std::string& id, const std::string& hash) {
  change("UPDATE accounts SET password_hash = $2 WHERE id = $1", id, hash);
}

// The NOT totp_enabled condition keeps a new enrolment from replacing the secret of an account
// whose second factor is already on. In that case no row matches and the call does nothing,
// without telling the caller.
void PgAccountStore::setPendingTotp(const std::string& id, const std::string& secret) {
  change("UPDATE accounts SET totp_secret = $2 WHERE id = $1 AND NOT totp_enabled", id, secret);
}

// Turns on the secret stored earlier by setPendingTotp(); an account without one is left
// unchanged. Recording the step in the same statement means the code that confirmed the enrolment
// cannot pass advanceTotpStep() afterwards.
void PgAccountStore::enableTotp(const std::string& id, std::int64_t step) {
  change("UPDATE accounts SET totp_enabled = TRUE, totp_last_step = $2 WHERE id = $1 AND totp_secret <> ''", id,
         static_cast<long long>(step));
}

// Secret, flag and step are cleared together. Clearing the flag lets setPendingTotp() work again,
// and the NULL step lets a later enrolment start without a lower bound.
void PgAccountStore::disableTotp(const std::string& id) {
  change("UPDATE accounts SET totp_enabled = FALSE, totp_secret = '', totp_last_step = NULL WHERE id = $1", id);
}

// Accepts a step once and then only larger ones. With 100 stored, 100 or 99 matches no row and
// returns false, while 101 is stored and returns true. A NULL step accepts any value; an unknown
// account returns false.
bool PgAccountStore::advanceTotpStep(const std::string& id, std::int64_t step) {
  return change(
             "UPDATE accounts SET totp_last_step = $2"
             " WHERE id = $1 AND (totp_last_step IS NULL OR totp_last_step < $2)",
             id, static_cast<long long>(step)) > 0;
}

// Returns the ids of the devices that were linked, in no set order, so the caller can still act on
// them once the rows are gone.
std::vector<std::string> PgAccountStore::deleteAccount(const std::string& id) {
  return db_.transact([&](pqxx::work& tx) {
    std::vector<std::string> linked;
    // Must come before the account's own delete: the cascade would remove these rows too, but
    // without reporting their vx_ids. Sharing one transaction keeps the list and the deletion
    // consistent.
    for (const auto& row : tx.exec_params("DELETE FROM device_links WHERE account_id = $1 RETURNING vx_id", id))
      linked.push_back(row[0].as<std::string>());
    // Tokens, contacts, session records and access lists go with this row through ON DELETE
    // CASCADE. The usage_daily totals have no account column and stay.
    tx.exec_params("DELETE FROM accounts WHERE id = $1", id);
    return linked;
  });
}

// A token hash that already exists inserts nothing and is raised as StoreError, so a caller cannot
// go on with a token that belongs to another record. ON CONFLICT covers only duplicates; an
// unknown account_id still fails on the foreign key.
void PgAccountStore::addAccessToken(const TokenRecord& t) {
  if (change("INSERT INTO access_tokens (token_hash, account_id, family_id, expires_at) VALUES ($1, $2, $3, $4)"
             " ON CONFLICT DO NOTHING",
             t.tokenHash, t.accountId, t.familyId, static_cast<long long>(t.expiresAtMillis)) != 1)
    throw StoreError("access token collision");
}

void PgAccountStore::addRefreshToken(const TokenRecord& t) {
  if (change("INSERT INTO refresh_tokens (token_hash, account_id, family_id, expires_at, used)"
             " VALUES ($1, $2, $3, $4, FALSE) ON CONFLICT DO NOTHING",
             t.tokenHash, t.accountId, t.familyId, static_cast<long long>(t.expiresAtMillis)) != 1)
    throw StoreError("refresh token collision");
}

// Expects five columns in the order token_hash, account_id, family_id, expires_at, used. Expiry is
// not checked here: a token past its time is still returned until deleteExpiredTokens() removes
// it, so callers compare expiresAtMillis themselves.
std::optional<TokenRecord> PgAccountStore::readToken(const std::string& query, const std::string& key) {
  return db_.transact([&](pqxx::work& tx) -> std::optional<TokenRecord> {
    const pqxx::result r = tx.exec_params(query, key);
    if (r.empty()) return std::nullopt;
    const pqxx::row row = r[0];
    return TokenRecord{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>(),
                       row[3].as<long long>(), row[4].as<bool>()};
  });
}

std::optional<TokenRecord> PgAccountStore::findAccessToken(const std::string& tokenHash) {
  // access_tokens has no used column; the constant FALSE fills the fifth position that readToken()
  // reads.
  return readToken(
      "SELECT token_hash, account_id, family_id, expires_at, FALSE FROM access_tokens WHERE token_hash = $1",
      tokenHash);
}

std::optional<TokenRecord> PgAccountStore::findRefreshToken(const std::string& tokenHash) {
  return readToken(
      "SELECT token_hash, account_id, family_id, expires_at, used FROM refresh_tokens WHERE token_hash = $1",
      tokenHash);
}

// The test and the change are one statement, so of two calls with the same hash one gets true and
// the other false. False also covers a hash that is not stored; findRefreshToken() tells the two
// cases apart.
bool PgAccountStore::useRefreshToken(const std::string& tokenHash) {
  return change("UPDATE refresh_tokens SET used = TRUE WHERE token_hash = $1 AND NOT used", tokenHash) > 0;
}

// Both token tables are cleared in one transaction, so a family does not end up with its access
// tokens gone and a refresh token left to obtain new ones.
void PgAccountStore::revokeFamily(const std::string& familyId) {
  db_.transact([&](pqxx::work& tx) {
    tx.exec_params("DELETE FROM access_tokens WHERE family_id = $1", familyId);
    tx.exec_params("DELETE FROM refresh_tokens WHERE family_id = $1", familyId);
  });
}

// Ends the account's other sign-ins while the tokens of keepFamily stay valid. If keepFamily
// matches no family of this account, all its tokens are deleted.
void PgAccountStore::revokeOtherFamilies(const std::string& accountId, const std::string& keepFamily) {
  db_.transact([&](pqxx::work& tx) {
    tx.exec_params("DELETE FROM access_tokens WHERE account_id = $1 AND family_id <> $2", accountId, keepFamily);
    tx.exec_params("DELETE FROM refresh_tokens WHERE account_id = $1 AND family_id <> $2", accountId, keepFamily);
  });
}

// The bound is inclusive: a token with expires_at 5000 is deleted when nowMillis is 5000, and kept
// at 4999.
void PgAccountStore::deleteExpiredTokens(std::int64_t nowMillis) {
  db_.transact([&](pqxx::work& tx) {
    tx.exec_params("DELETE FROM access_tokens WHERE expires_at <= $1", static_cast<long long>(nowMillis));
    // Used refresh tokens stay until they expire: a replay is how theft shows.
    tx.exec_params("DELETE FROM refresh_tokens WHERE expires_at <= $1", static_cast<long long>(nowMillis));
  });
}

}  // namespace vx::server
