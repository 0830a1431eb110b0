// SPDX-License-Identifier: GPL-3.0-or-later
// The account tables on an in-memory SQLite database, held to the contract
// every account store keeps (tests/support/account_store_contract.h).
#include <gtest/gtest.h>

#include "server/accounts/sqlite_account_store.h"
#include "server/sqlite_db.h"
#include "tests/support/account_store_contract.h"

namespace vx::test {
namespace {

struct SqliteBackend {
  server::SqliteDb db{":memory:"};
  server::SqliteAccountStore accounts{db};
  server::AccountStore& store() { return accounts; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, AccountStoreContract, SqliteBackend);

}  // namespace
}  // namespace vx::test
