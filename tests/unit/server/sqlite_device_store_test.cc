// SPDX-License-Identifier: GPL-3.0-or-later
// The device table in a real SQLite file: what goes in comes back, IDs stay
// unique, values never become SQL, and a reopened file keeps everything.
#include <gtest/gtest.h>

#include "server/sqlite_device_store.h"
#include "tests/support/temp_dir.h"

namespace vx::server {
namespace {

// Only the name varies, so calling this again with the same name rebuilds the expected value for a
// comparison. The two flags differ from each other, which would expose a store that swaps their
// columns.
DeviceProfile profile(const std::string& name) {
  DeviceProfile p;
  p.pubkey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  p.name = name;
  p.platform = "linux";
  p.osVersion = "12";
  p.appVersion = "1.0.0";
  p.hardwareId = "abc123";
  p.acceptsIncoming = false;
  p.trustedOptIn = true;
  return p;
}

// Compares field by field so that a failure names the field. A field added to DeviceProfile has to
// be added here too, or a store that loses it would go unnoticed.
void expectSameProfile(const DeviceProfile& a, const DeviceProfile& b) {
  EXPECT_EQ(a.pubkey, b.pubkey);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.platform, b.platform);
  EXPECT_EQ(a.osVersion, b.osVersion);
  EXPECT_EQ(a.appVersion, b.appVersion);
  EXPECT_EQ(a.hardwareId, b.hardwareId);
  EXPECT_EQ(a.acceptsIncoming, b.acceptsIncoming);
  EXPECT_EQ(a.trustedOptIn, b.trustedOptIn);
}

class SqliteDeviceStoreTest : public ::testing::Test {
 protected:
  // `dir` must stay above `path`, whose initializer uses it. Each test has its own fixture object
  // and so its own directory and database file.
  vx::test::TempDir dir;
  std::string path = dir.file("server.db");
};

TEST_F(SqliteDeviceStoreTest, CreatedDeviceIsFoundByIdAndByTokenHash) {
  SqliteDb db(path);
  SqliteDeviceStore store(db);
  ASSERT_TRUE(store.create("123456782", "hash-1", profile("Laptop"), 1000));

  auto byId = store.find("123456782");
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->vxId, "123456782");
  expectSameProfile(byId->profile, profile("Laptop"));
  EXPECT_EQ(byId->createdAtMillis, 1000);
  // A new device counts as seen at its creation: the single time passed to create() fills both
  // fields.
  EXPECT_EQ(byId->lastSeenMillis, 1000);

  auto byToken = store.findByTokenHash("hash-1");
  ASSERT_TRUE(byToken);
  EXPECT_EQ(byToken->vxId, "123456782");
  EXPECT_FALSE(store.find("999999998"));
  EXPECT_FALSE(store.findByTokenHash("hash-2"));
}

TEST_F(SqliteDeviceStoreTest, TakenIdIsRefusedAndLeftAlone) {
  SqliteDb db(path);
  SqliteDeviceStore store(db);
  ASSERT_TRUE(store.create("123456782", "hash-1", profile("First"), 1));
  EXPECT_FALSE(store.create("123456782", "hash-2", profile("Second"), 2));
  EXPECT_EQ(store.find("123456782")->profile.name, "First");
  // The refused call must not leave its token hash behind either, or "hash-2" would lead to the
  // first device.
  EXPECT_FALSE(store.findByTokenHash("hash-2"));
}

TEST_F(SqliteDeviceStoreTest, ProfileAndLastSeenAreReplaced) {
  SqliteDb db(path);
  SqliteDeviceStore store(db);
  ASSERT_TRUE(store.create("123456782", "hash-1", profile("Old"), 1));
  DeviceProfile p = profile("New");
  p.pubkey = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB=";
  p.acceptsIncoming = true;
  p.trustedOptIn = false;
  store.updateProfile("123456782", p);
  store.setLastSeen("123456782", 5000);
  store.updateProfile("555555556", p);  // unknown: nothing happens

  auto r = store.find("123456782");
  ASSERT_TRUE(r);
  expectSameProfile(r->profile, p);
  EXPECT_EQ(r->lastSeenMillis, 5000);
  // Only the last-seen time moves, from 1 to 5000; the creation time survives both updates.
  EXPECT_EQ(r->createdAtMillis, 1);
  // An update that inserts missing rows would have created this device.
  EXPECT_FALSE(store.find("555555556"));
}

TEST_F(SqliteDeviceStoreTest, TextIsStoredVerbatimNeverRunAsSql) {
  SqliteDb db(path);
  SqliteDeviceStore store(db);
  // The fourth text has a zero byte inside and needs its explicit length: 3 + 1 + 6 = 10
  // characters. Built from the bare literal it would end after "nul" and test nothing special.
  const std::string hostile[] = {"Robert'); DROP TABLE devices;--", "a\"b", "x' OR '1'='1",
                                 std::string("nul\0inside", 10), "émoji 🖥️"};
  int n = 0;
  for (const auto& text : hostile) {
    // Gives the IDs 100000000 to 100000004. The counter stays a single digit for these five texts,
    // so each ID has nine characters.
    const std::string id = "10000000" + std::to_string(n);
    ASSERT_TRUE(store.create(id, text + "-hash", profile(text), n));
    ++n;
  }
  n = 0;
  // Reading starts only after all the texts are stored, so damage that a later one did to an
  // earlier row, or to the whole table, would show here.
  for (const auto& text : hostile) {
    auto r = store.find("10000000" + std::to_string(n++));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->profile.name, text);
  }
  EXPECT_FALSE(store.find("x' OR '1'='1"));
  EXPECT_FALSE(store.findByTokenHash("' OR 1=1 --"));
}

TEST_F(SqliteDeviceStoreTest, ReopenedFileKeepsDevicesAndIsPrivate) {
  {
    // The inner block closes the database before the file is opened again, so the values read
    // below must come from the file and not from the first connection.
    SqliteDb db(path);
    SqliteDeviceStore store(db);
    ASSERT_TRUE(store.create("123456782", "hash-1", profile("Laptop"), 1));
    store.setLastSeen("123456782", 77);
  }
  // Read and write for the owner, nothing for group and others.
  EXPECT_EQ(dir.mode("server.db"), 0600);
  SqliteDb db(path);
  SqliteDeviceStore store(db);  // the schema step is not run twice
  auto r = store.find("123456782");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lastSeenMillis, 77);
}

TEST_F(SqliteDeviceStoreTest, UnopenableFileIsAStoreError) {
  // SQLite creates a missing file but not a missing directory, so this path cannot be opened.
  EXPECT_THROW(SqliteDb(dir.file("missing-dir/server.db")), StoreError);
}

TEST(SqliteDbMigrate, OnlyStepsNotYetAppliedRun) {
  vx::test::TempDir dir;
  const std::string path = dir.file("m.db");
  {
    SqliteDb db(path);
    const std::string_view v1[] = {"CREATE TABLE t (a INTEGER)"};
    db.migrate("demo", v1);
  }
  SqliteDb db(path);
  // A component's history grows by appending; the first step would fail if
  // it ran again ("table t already exists").
  const std::string_view v2[] = {"CREATE TABLE t (a INTEGER)", "ALTER TABLE t ADD COLUMN b TEXT"};
  EXPECT_NO_THROW(db.migrate("demo", v2));
  // Naming column b proves that the appended second step did run; with the first step alone this
  // insert could not be prepared.
  auto insert = db.prepare("INSERT INTO t (a, b) VALUES (?1, ?2)");
  auto q = insert->use();
  q.bind(1, std::int64_t{1}).bind(2, "x");
  EXPECT_TRUE(q.run());
  // A failing step leaves no trace and raises.
  const std::string_view bad[] = {"CREATE TABLE u (a)", "NOT SQL"};
  EXPECT_THROW(db.migrate("other", bad), StoreError);
  // Only the first statement is passed this time. It would fail with "table u already exists" if
  // the call before had kept the table without recording the step.
  EXPECT_NO_THROW(db.migrate("other", std::span<const std::string_view>(bad, 1)));
}

}  // namespace
}  // namespace vx::server
