// SPDX-License-Identifier: GPL-3.0-or-later
// The stores on a real PostgreSQL server started by the test from Debian's
// binaries: the account store keeps the same contract as on SQLite, the
// device store its semantics, and two servers sharing one database are two
// nodes of one service: a device that registered on one gets its ID back on
// the other.
#include <gtest/gtest.h>

#include "server/pg/pg_account_store.h"
#include "server/pg/pg_device_store.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/account_store_contract.h"
#include "tests/support/pg_cluster.h"

namespace vx::test {
namespace {

// Each test asks one shared cluster for a database of its own, so the rows and retired IDs of one
// test never meet those of another. The store tests open a PgDb on the returned URL and build a
// store over it, while the node test hands the URL to two whole servers. A failed cluster start is
// reported here by a non-fatal check, since a function that returns a value cannot use
// ASSERT_TRUE; the caller then still runs on.
PgCluster& cluster() {
  PgCluster& c = PgCluster::shared();
  EXPECT_TRUE(c.ok()) << c.error();
  return c;
}

struct PgBackend {
  // Must stay declared before accounts: members are built in this order and destroyed in reverse,
  // and accounts is constructed from db.
  server::PgDb db{cluster().createDatabase()};
  server::PgAccountStore accounts{db};
  server::AccountStore& store() { return accounts; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Postgres, AccountStoreContract, PgBackend);

server::DeviceProfile profile(const std::string& name) {
  server::DeviceProfile p;
  // Every profile carries this same key, so the successful creates below also show that devices
  // may share one.
  p.pubkey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  p.name = name;
  p.platform = "linux";
  p.osVersion = "12";
  p.appVersion = "1.0.0";
  p.hardwareId = "hw";
  // The two flags differ, so a store that swapped them would be caught on reading back.
  p.acceptsIncoming = false;
  p.trustedOptIn = true;
  return p;
}

TEST(PostgresDeviceStore, DevicesAreUniqueReadBackWholeAndTextIsNeverSql) {
  server::PgDb db(cluster().createDatabase());
  server::PgDeviceStore store(db);
  ASSERT_TRUE(store.create("123456782", "hash-1", profile("Laptop"), 1000));
  EXPECT_FALSE(store.create("123456782", "hash-2", profile("Other"), 2000)) << "ID taken";
  // The ID is new here, so only the token hash can cause the refusal.
  EXPECT_FALSE(store.create("000000000", "hash-1", profile("Other"), 2000)) << "token taken";
  auto d = store.findByTokenHash("hash-1");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->vxId, "123456782");
  EXPECT_EQ(d->profile.name, "Laptop");
  EXPECT_FALSE(d->profile.acceptsIncoming);
  EXPECT_TRUE(d->profile.trustedOptIn);
  EXPECT_EQ(d->createdAtMillis, 1000);
  EXPECT_EQ(d->lastSeenMillis, 1000);

  // Pasted into a statement, the quote would end the literal and run the rest as SQL.
  const std::string hostile = "x'); DROP TABLE devices; --";
  store.updateProfile("123456782", profile(hostile));
  store.setLastSeen("123456782", 5000);
  d = store.find("123456782");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->profile.name, hostile);
  EXPECT_EQ(d->lastSeenMillis, 5000);
  EXPECT_FALSE(store.find("987654321"));

  // A second node migrating the same database finds the steps done.
  server::PgDb again(cluster().url(db.databaseName()));
  server::PgDeviceStore second(again);
  EXPECT_TRUE(second.find("123456782"));
}

TEST(PostgresDeviceStore, DevicesAwayTooLongAreRemovedAndTheirIdsRetired) {
  server::PgDb db(cluster().createDatabase());
  server::PgDeviceStore store(db);
  ASSERT_TRUE(store.create("111111111", "h1", profile("Old"), 1000));
  ASSERT_TRUE(store.create("222222222", "h2", profile("Old but online"), 1000));
  ASSERT_TRUE(store.create("333333333", "h3", profile("Recent"), 1000));
  store.setLastSeen("333333333", 9000);
  // With the limit at 5000, the devices last seen at 1000 are candidates and the one seen at 9000
  // is not; the callback then spares 222222222, leaving only 111111111.
  const auto removed = store.removeAbsentSince(5000, 10, [](const std::string& vxId) { return vxId == "222222222"; });
  EXPECT_EQ(removed, std::vector<std::string>{"111111111"});
  EXPECT_FALSE(store.find("111111111"));
  EXPECT_TRUE(store.find("222222222")) << "a connected device stays";
  EXPECT_TRUE(store.find("333333333"));
  // The token hash h4 is unused, so the refusal comes from the ID alone.
  EXPECT_FALSE(store.create("111111111", "h4", profile("Newcomer"), 10000)) << "a retired ID is never reused";
}

TEST(PostgresNodes, ADeviceGetsItsIdBackOnTheOtherNode) {
  server::ServerConfig config;
  config.postgresUrl = cluster().createDatabase();
  // Each server gets its own copy of config and its own temporary directory; the PostgreSQL
  // database is the storage they share.
  InProcessServer nodeA(config);
  InProcessServer nodeB(config);
  Device d;
  d.join(nodeA.url());
  const std::string id = d.vxId;
  ASSERT_FALSE(d.token.empty());
  d.ws->close();

  Device back;
  // This Device has a fresh random key, so it is the token that brings the ID back.
  back.join(nodeB.url(), d.token);
  EXPECT_EQ(back.vxId, id);
  Device other;
  other.join(nodeB.url());
  EXPECT_NE(other.vxId, id);
  EXPECT_TRUE(nodeB->devices().find(id));
}

}  // namespace
}  // namespace vx::test
