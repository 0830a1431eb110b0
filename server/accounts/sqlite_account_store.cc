// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/sqlite_account_store.h"

#include <array>

namespace vx::server {

namespace {

// Appended to, never edited: a database made by an older server is brought
// forward step by step.
constexpr std::array<std::string_view, 1> kSchema = {
    "CREATE TABLE accounts ("
    " id TEXT PRIMARY KEY,"
    " email TEXT NOT NULL UNIQUE,"
    " password_hash TEXT NOT NULL,"
    " display_name TEXT NOT NULL,"
    " locale TEXT NOT NULL,"
    " fingerprint TEXT NOT NULL,"
    " totp_secret TEXT NOT NULL,"
    " totp_enabled INTEGER NOT NULL,"
    " totp_last_step INTEGER,"
    " created_at INTEGER NOT NULL);"
    "CREATE TABLE access_tokens ("
    " token_hash TEXT PRIMARY KEY,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " family_id TEXT NOT NULL,"
    " expires_at INTEGER NOT NULL);"
    "CREATE INDEX access_tokens_family ON access_tokens(family_id);"
    "CREATE INDEX access_tokens_account ON access_tokens(account_id);"
    "CREATE TABLE refresh_tokens ("
    " token_hash TEXT PRIMARY KEY,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " family_id TEXT NOT NULL,"
    " expires_at INTEGER NOT NULL,"
    " used INTEGER NOT NULL);"
    "CREATE INDEX refresh_tokens_family ON refresh_tokens(family_id);"
    "CREATE INDEX refresh_tokens_account ON refresh_tokens(account_id);"
    "CREATE TABLE contacts ("
    " id TEXT PRIMARY KEY,"
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " vx_id TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " tags TEXT NOT NULL,"
    " trusted INTEGER NOT NULL,"
    " last_connected TEXT,"
    " platform TEXT,"
    " created_at INTEGER NOT NULL);"
    "CREATE INDEX contacts_account ON contacts(account_id);"
    "CREATE TABLE session_records ("
    " account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
    " id TEXT NOT NULL,"
    " remote_vx_id TEXT NOT NULL,"
    " remote_name TEXT NOT NULL,"
    " direction TEXT NOT NULL,"
    " started_at TEXT NOT NULL,"
    " started_at_ms INTEGER NOT NULL,"
    " duration_s INTEGER NOT NULL,"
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
    " trusted INTEGER NOT NULL,"
    " linked_at INTEGER NOT NULL);"
    "CREATE INDEX device_links_account ON device_links(account_id);"
    "CREATE TABLE usage_daily ("
    " day TEXT NOT NULL,"
    " counter TEXT NOT NULL,"
    " total INTEGER NOT NULL,"
    " PRIMARY KEY (day, counter))",
};

// readAccount() picks these columns by position, 0 to 9, so the order here and the indexes there
// must change together.
constexpr std::string_view kAccountColumns =
    "id, email, password_hash, display_name, locale, fingerprint, totp_secret, totp_enabled, totp_last_step,"
    " created_at";

}  // namespace

// The tables are brought up to kSchema before any statement is prepared, since SQLite cannot
// prepare a statement against a table that does not exist.
SqliteAccountStore::SqliteAccountStore(SqliteDb& db) : db_(db) { db_.migrate("accounts", kSchema); }

// Prepares each distinct SQL text once and hands back the cached statement afterwards. The text is
// the key, so values belong in bound parameters: written into the text, each new value would add
// another entry to the cache. Callers take use() on the result for one execution.
SqliteStatement& SqliteAccountStore::sql(std::string_view text) {
  auto it = statements_.find(std::string(text));
  if (it == statements_.end()) it = statements_.emplace(std::string(text), db_.prepare(text)).first;
  return *it->second;
}

// The id and the email are both unique, and nothing is looked up beforehand: the insert itself
// decides, so the caller must look at the result.
bool SqliteAccountStore::createAccount(const AccountRecord& a) {
  auto q = sql("INSERT INTO accounts (id, email, password_hash, display_name, locale, fingerprint, totp_secret,"
               " totp_enabled, totp_last_step, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
               .use();
  q.bind(1, a.id).bind(2, a.email).bind(3, a.passwordHash).bind(4, a.displayName).bind(5, a.locale);
  q.bind(6, a.fingerprint).bind(7, a.totpSecret).bind(8, a.totpEnabled).bind(9, a.totpLastStep);
  q.bind(10, a.createdAtMillis);
  return q.run();
}

// Shared by the two account lookups. The query must select kAccountColumns and take its single key
// as ?1; no matching row gives nullopt.
std::optional<AccountRecord> SqliteAccountStore::readAccount(std::string_view query, const std::string& key) {
  auto q = sql(query).use();
  q.bind(1, key);
  if (!q.step()) return std::nullopt;
  AccountRecord a;
  a.id = q.text(0);
  a.email = q.text(1);
  a.passwordHash = q.text(2);
  a.displayName = q.text(3);
  a.locale = q.text(4);
  a.fingerprint = q.text(5);
  a.totpSecret = q.text(6);
  a.totpEnabled = q.integer(7) != 0;
  // NULL stays distinct from step 0, because advanceTotpStep() accepts whatever step comes first
  // when none is recorded.
  a.totpLastStep = q.optionalInteger(8);
  a.createdAtMillis = q.integer(9);
  return a;
}

std::optional<AccountRecord> SqliteAccountStore::findAccount(const std::string& id) {
  static const std::string query = "SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE id = ?1";
  return readAccount(query, id);
}

// The email column has SQLite's default collation, so the match is case-sensitive: callers must
// bring an address into the same form here as in createAccount().
std::optional<AccountRecord> SqliteAccountStore::findAccountByEmail(const std::string& email) {
  static const std::string query = "SELECT " + std::string(kAccountColumns) + " FROM accounts WHERE email = ?1";
  return readAccount(query, email);
}

// Only the hash changes. Tokens already issued stay in place, so ending other sign-ins takes a
// separate revokeOtherFamilies(). An unknown id changes nothing and is not reported.
void SqliteAccountStore::setPasswordHash(const std::string& id, const std::string& hash) {
  auto q = sql("UPDATE accounts SET password_hash = ?2 WHERE id = ?1").use();
  q.bind(1, id).bind(2, hash);
  q.run();
}

// Stores a secret that is not in force yet. The totp_enabled = 0 condition protects a secret
// already in use: while TOTP is on, the call changes nothing. Before that, a repeated call
// replaces the pending secret.
void SqliteAccountStore::setPendingTotp(const std::string& id, const std::string& secret) {
  auto q = sql("UPDATE accounts SET totp_secret = ?2 WHERE id = ?1 AND totp_enabled = 0").use();
  q.bind(1, id).bind(2, secret);
  q.run();
}

// Switching TOTP on also records the given step as spent, so advanceTotpStep() afterwards refuses
// that step and any earlier one.
void SqliteAccountStore::enableTotp(const std::string& id, std::int64_t step) {
  auto q = sql("UPDATE accounts SET totp_enabled = 1, totp_last_step = ?2 WHERE id = ?1 AND totp_secret <> ''").use();
  q.bind(1, id).bind(2, step);
  q.run();
}

// Flag, secret and last step are reset in one statement, so no half-disabled state is stored. With
// the flag back at 0, setPendingTotp() takes effect again.
void SqliteAccountStore::disableTotp(const std::string& id) {
  auto q = sql("UPDATE accounts SET totp_enabled = 0, totp_secret = '', totp_last_step = NULL WHERE id = ?1").use();
  q.bind(1, id);
  q.run();
}

// Test and update are one statement, so of two calls with the same step only the first succeeds.
// With 100 recorded, 101 returns true, while 100 or 99 returns false; an unknown id returns false
// too.
bool SqliteAccountStore::advanceTotpStep(const std::string& id, std::int64_t step) {
  auto q = sql("UPDATE accounts SET totp_last_step = ?2"
               " WHERE id = ?1 AND (totp_last_step IS NULL OR totp_last_step < ?2)")
               .use();
  q.bind(1, id).bind(2, step);
  q.run();
  // Counts the rows of the latest completed write on this connection, so no other write may come
  // between run() and this call.
  return sqlite3_changes(db_.handle()) > 0;
}

// Returns the ids of the devices that were linked to the account. They are read before the delete
// because device_links refers to accounts with ON DELETE CASCADE. The tables for tokens, contacts,
// sessions and access lists are declared the same way, which is why accounts is the only table
// named here; a new table of account data needs the same clause.
std::vector<std::string> SqliteAccountStore::deleteAccount(const std::string& id) {
  std::vector<std::string> linked;
  for (const auto& link : deviceLinks(id)) linked.push_back(link.vxId);
  SqliteDb::Transaction tx(db_);
  auto q = sql("DELETE FROM accounts WHERE id = ?1").use();
  q.bind(1, id);
  q.run();
  tx.commit();
  return linked;
}

void SqliteAccountStore::addAccessToken(const TokenRecord& t) {
  auto q =
      sql("INSERT INTO access_tokens (token_hash, account_id, family_id, expires_at) VALUES (?1, ?2, ?3, ?4)").use();
  q.bind(1, t.tokenHash).bind(2, t.accountId).bind(3, t.familyId).bind(4, t.expiresAtMillis);
  // token_hash is the primary key, so a refused insert means the hash is already taken. Throwing
  // keeps the caller from going on with a token whose row was not written.
  if (!q.run()) throw StoreError("access token collision");
}

// A new token is stored with used at 0, whatever t.used says, because that is the state
// useRefreshToken() looks for.
void SqliteAccountStore::addRefreshToken(const TokenRecord& t) {
  auto q = sql("INSERT INTO refresh_tokens (token_hash, account_id, family_id, expires_at, used)"
               " VALUES (?1, ?2, ?3, ?4, 0)")
               .use();
  q.bind(1, t.tokenHash).bind(2, t.accountId).bind(3, t.familyId).bind(4, t.expiresAtMillis);
  if (!q.run()) throw StoreError("refresh token collision");
}

// The query must yield hash, account, family, expiry and used, in that order. Expiry is not tested
// here: an expired row is still returned until deleteExpiredTokens() removes it, so the caller has
// to compare expiresAtMillis itself.
std::optional<TokenRecord> SqliteAccountStore::readToken(std::string_view query, const std::string& key) {
  auto q = sql(query).use();
  q.bind(1, key);
  if (!q.step()) return std::nullopt;
  TokenRecord t;
  t.tokenHash = q.text(0);
  t.accountId = q.text(1);
  t.familyId = q.text(2);
  t.expiresAtMillis = q.integer(3);
  t.used = q.integer(4) != 0;
  return t;
}

std::optional<TokenRecord> SqliteAccountStore::findAccessToken(const std::string& tokenHash) {
  // access_tokens has no used column; the constant 0 fills the fifth place so that readToken() can
  // serve both tables.
  return readToken("SELECT token_hash, account_id, family_id, expires_at, 0 FROM access_tokens WHERE token_hash = ?1",
                   tokenHash);
}

std::optional<TokenRecord> SqliteAccountStore::findRefreshToken(const std::string& tokenHash) {
  return readToken(
      "SELECT token_hash, account_id, family_id, expires_at, used FROM refresh_tokens WHERE token_hash = ?1",
      tokenHash);
}

// Marks the token used and tells whether this call was the one that did it. A token presented
// twice gives true, then false. An unknown hash gives false as well; findRefreshToken() tells the
// two cases apart.
bool SqliteAccountStore::useRefreshToken(const std::string& tokenHash) {
  auto q = sql("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?1 AND used = 0").use();
  q.bind(1, tokenHash);
  q.run();
  return sqlite3_changes(db_.handle()) > 0;
}

// Access and refresh tokens of the family go in one transaction, so that neither kind is left
// working without the other. Used refresh tokens are removed too, and a later replay of one is
// then simply an unknown token.
void SqliteAccountStore::revokeFamily(const std::string& familyId) {
  SqliteDb::Transaction tx(db_);
  {
    auto q = sql("DELETE FROM access_tokens WHERE family_id = ?1").use();
    q.bind(1, familyId);
    q.run();
  }
  {
    auto q = sql("DELETE FROM refresh_tokens WHERE family_id = ?1").use();
    q.bind(1, familyId);
    q.run();
  }
  tx.commit();
}

// Keeps just the tokens whose family equals keepFamily. A value that matches no family of the
// account removes all its tokens.
void SqliteAccountStore::revokeOtherFamilies(const std::string& accountId, const std::string& keepFamily) {
  SqliteDb::Transaction tx(db_);
  {
    auto q = sql("DELETE FROM access_tokens WHERE account_id = ?1 AND family_id <> ?2").use();
    q.bind(1, accountId).bind(2, keepFamily);
    q.run();
  }
  {
    auto q = sql("DELETE FROM refresh_tokens WHERE account_id = ?1 AND family_id <> ?2").use();
    q.bind(1, accountId).bind(2, keepFamily);
    q.run();
  }
  tx.commit();
}

// A token whose expiry equals nowMillis is already deleted: at 5000, rows with 4999 and 5000 go
// and 5001 stays.
void SqliteAccountStore::deleteExpiredTokens(std::int64_t nowMillis) {
  {
    auto q = sql("DELETE FROM access_tokens WHERE expires_at <= ?1").use();
    q.bind(1, nowMillis);
    q.run();
  }
  // Used refresh tokens are kept until they expire: a replay of one is how
  // a stolen token is noticed.
  auto q = sql("DELETE FROM refresh_tokens WHERE expires_at <= ?1").use();
  q.bind(1, nowMillis);
  q.run();
}

}  // namespace vx::server
