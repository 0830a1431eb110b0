// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/sqlite_statement.h"

namespace vx::server {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  // The length is passed, so the text needs no terminator. With no tail pointer, anything after
  // the first statement is ignored.
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) fail("prepare", rc);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::fail(const char* what, int rc) const {
  throw StoreError(std::string("sqlite ") + what + " failed: " + sqlite3_errstr(rc) + " (" + sqlite3_errmsg(db_) + ")");
}

SqliteStatement::Use::Use(SqliteStatement& s) : s_(s) {
  // A statement that is mid-execution rejects new bindings, and a reset alone keeps the old ones,
  // so both calls are needed.
  sqlite3_reset(s_.stmt_);
  sqlite3_clear_bindings(s_.stmt_);
}

SqliteStatement::Use::~Use() {
  sqlite3_reset(s_.stmt_);
  sqlite3_clear_bindings(s_.stmt_);
}

SqliteStatement::Use& SqliteStatement::Use::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the
  // step.
  int rc = sqlite3_bind_text64(s_.stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) s_.fail("bind", rc);
  return *this;
}

SqliteStatement::Use& SqliteStatement::Use::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(s_.stmt_, index, value);
  if (rc != SQLITE_OK) s_.fail("bind", rc);
  return *this;
}

SqliteStatement::Use& SqliteStatement::Use::bind(int index, std::optional<std::int64_t> value) {
  return value ? bind(index, *value) : bindNull(index);
}

SqliteStatement::Use& SqliteStatement::Use::bindNull(int index) {
  int rc = sqlite3_bind_null(s_.stmt_, index);
  if (rc != SQLITE_OK) s_.fail("bind", rc);
  return *this;
}

bool SqliteStatement::Use::step() {
  int rc = sqlite3_step(s_.stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  s_.fail("step", rc);
}

bool SqliteStatement::Use::run() {
  for (;;) {
    int rc = sqlite3_step(s_.stmt_);
    if (rc == SQLITE_ROW) continue;
    if (rc == SQLITE_DONE) return true;
    // The connection reports extended codes, so the kind of constraint is
    // in rc itself.
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return false;
    s_.fail("step", rc);
  }
}

std::string SqliteStatement::Use::text(int column) const {
  const auto* p = sqlite3_column_text(s_.stmt_, column);
  // SQL NULL becomes an empty string; isNull() tells them apart. The byte count is asked for after
  // the text, so it measures the UTF-8 form.
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(s_.stmt_, column)));
}

std::int64_t SqliteStatement::Use::integer(int column) const { return sqlite3_column_int64(s_.stmt_, column); }

bool SqliteStatement::Use::isNull(int column) const { return sqlite3_column_type(s_.stmt_, column) == SQLITE_NULL; }

std::optional<std::int64_t> SqliteStatement::Use::optionalInteger(int column) const {
  if (isNull(column)) return std::nullopt;
  return integer(column);
}

}  // namespace vx::server
