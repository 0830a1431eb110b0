// SPDX-License-Identifier: GPL-3.0-or-later
// PgDb: one PostgreSQL connection (libpqxx) shared by the stores of every
// concern, the multi-node counterpart of SqliteDb. Each store brings its own
// tables through migrate(), numbered per component in `schema_versions`;
// several nodes starting at once take an advisory lock so that only one runs
// a step. Values only ever travel as parameters ($1, $2, ...). Every libpqxx
// failure becomes a StoreError; a connection lost in between is reopened at
// the next statement. Main thread only.
#pragma once

#include <pqxx/pqxx>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "server/store_error.h"

namespace vx::server {

class PgDb {
 public:
  // Connects to url ("postgresql://user@host:port/db" or key=value text).
  // Throws StoreError.
  explicit PgDb(const std::string& url);
  PgDb(const PgDb&) = delete;
  PgDb& operator=(const PgDb&) = delete;

  void migrate(std::string_view component, std::span<const std::string_view> steps);
  // The name of the connected database.
  std::string databaseName() const { return conn_ ? conn_->dbname() : std::string(); }

  // Runs fn in one transaction, committed when fn returns; a failure rolls
  // back and throws StoreError (the store's own exceptions pass unchanged).
  template <typename Fn>
  auto transact(Fn&& fn) -> decltype(fn(std::declval<pqxx::work&>())) {
    try {
      ensureOpen();
      pqxx::work tx(*conn_);
      if constexpr (std::is_void_v<decltype(fn(tx))>) {
        fn(tx);
        tx.commit();
      } else {
        auto result = fn(tx);
        tx.commit();
        return result;
      }
    } catch (const pqxx::failure& e) {
      throw StoreError(std::string("postgresql: ") + e.what());
    } catch (const pqxx::usage_error& e) {
      throw StoreError(std::string("postgresql: ") + e.what());
    }
  }

 private:
  void ensureOpen();

  std::string url_;
  std::unique_ptr<pqxx::connection> conn_;
};

}  // namespace vx::server
