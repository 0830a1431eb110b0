// SPDX-License-Identifier: GPL-3.0-or-later
// SqliteStatement: one prepared statement, owned (finalised on destruction).
// Values only ever reach SQL through bind(); the text of a statement is fixed
// at prepare time. A Use scope binds, steps and reads, and resets the
// statement when it ends, so no read transaction stays open between calls.
// Main thread (the connection is not shared between threads).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/store_error.h"

namespace vx::server {

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // One execution: parameters are numbered from 1 as in SQL ("?1").
  class Use {
   public:
    explicit Use(SqliteStatement& s);
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use();

    Use& bind(int index, std::string_view text);
    Use& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Use& bind(int index, std::int64_t value);
    Use& bind(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
    Use& bind(int index, std::optional<std::int64_t> value);
    Use& bindNull(int index);

    // Advances to the next row: true when a row is there, false at the end.
    bool step();
    // Runs to the end. Returns false (instead of throwing) when the statement
    // broke a UNIQUE or PRIMARY KEY constraint.
    bool run();

    std::string text(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;

   private:
    SqliteStatement& s_;
  };

  Use use() { return Use(*this); }

 private:
  [[noreturn]] void fail(const char* what, int rc) const;
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace vx::server
