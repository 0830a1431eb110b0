// SPDX-License-Identifier: GPL-3.0-or-later
// LocalStore's secrets: the private file, the earlier product's file, the
// "fallback." preference entries and the desktop keyring. Secret values are
// compared without printing them.
#include "app/services/storage/local_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/virtual_scheduler.h"
#include "tests/support/fake_keyring_probe.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/fake_secret_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_pump.h"

namespace vx {
namespace {

using std::chrono::milliseconds;

// Checks where LocalStore finds secrets and how it keeps them, using a real temporary directory
// and fake preferences, keyring and probe. A load asks the keyring first if it is unlocked and not
// yet marked as taken over, then the secrets file, then the "fallback." preference. Values found
// outside the file are copied into it. When a write fails, the new value still serves the rest of
// the run from memory. The two comparison helpers report a mismatch without showing the values, so
// a check made through them prints no secret.
testing::AssertionResult holds(const std::optional<std::string>& got, const std::string& want) {
  if (!got) return testing::AssertionFailure() << "no value";
  if (*got != want) return testing::AssertionFailure() << "a different value";
  return testing::AssertionSuccess();
}

// Compares JSON without printing it; names the keys that differ.
testing::AssertionResult sameJson(const Json& got, const Json& want) {
  if (got == want) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure() << "differs";
  if (got.is_object() && want.is_object()) {
    failure << " at keys:";
    // contains has to come first: on a const nlohmann object, the index operator must not be used
    // with a key that is absent.
    for (const auto& [k, v] : want.items()) {
      if (!got.contains(k) || got[k] != v) failure << " " << k;
    }
    // Keys that only got has are marked with a plus: got {"a":1,"c":2} against want {"a":3}
    // reports " a +c".
    for (const auto& [k, v] : got.items()) {
      if (!want.contains(k)) failure << " +" << k;
    }
  }
  return failure;
}

// The store is created before a test body writes its files, so these tests rely on the secrets
// file being read at first use and not in create. store is declared last because makeStore needs
// the other members.
class LocalStoreSecrets : public testing::Test {
 protected:
  std::shared_ptr<LocalStore> makeStore() { return LocalStore::create({prefs, keyring, probe, tmp.file("config")}); }
  Json secretsOnDisk() const { return Json::parse(tmp.read("config/vexel/secrets.json")); }
  void writeSecrets(const std::string& relative, const Json& map) const { tmp.write(relative, map.dump(), 0600); }

  test::TempDir tmp;
  test::LogCapture logs;
  std::shared_ptr<test::FakePreferences> prefs = std::make_shared<test::FakePreferences>();
  std::shared_ptr<test::FakeSecretStore> keyring = std::make_shared<test::FakeSecretStore>();
  // Locked unless a test sets answer to true, which keeps the keyring out of the tests that are
  // about files.
  std::shared_ptr<test::FakeKeyringProbe> probe = std::make_shared<test::FakeKeyringProbe>(false);
  std::shared_ptr<LocalStore> store = makeStore();
};

TEST_F(LocalStoreSecrets, LegacyFileIsReadAndRewrittenUnderVexelPrivately) {
  writeSecrets("config/tolvane/secrets.json", {{"vx.auth.access", "acc-legacy"}, {"vx.device.token", "dev-legacy"}});
  EXPECT_TRUE(holds(test::await(store->loadAccessToken()), "acc-legacy"));
  EXPECT_TRUE(logs.contains("secrets: reading the Tolvane file, rewritten under vexel/ on the next save"));
  // Loading one token moves the whole map: the device token has not been asked for yet but is
  // already in the new file.
  EXPECT_TRUE(sameJson(secretsOnDisk(), {{"vx.auth.access", "acc-legacy"}, {"vx.device.token", "dev-legacy"}}));
  EXPECT_EQ(tmp.mode("config/vexel/secrets.json"), 0600);
  EXPECT_EQ(tmp.mode("config/vexel"), 0700);
  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "dev-legacy"));
}

TEST_F(LocalStoreSecrets, EmptyLegacyObjectIsReadButNothingIsWritten) {
  writeSecrets("config/tolvane/secrets.json", Json::object());
  EXPECT_EQ(test::await(store->loadAccessToken()), std::nullopt);
  EXPECT_FALSE(tmp.exists("config/vexel"));
}

TEST_F(LocalStoreSecrets, VexelFileWinsOverTheLegacyFile) {
  writeSecrets("config/vexel/secrets.json", {{"vx.device.token", "current"}});
  writeSecrets("config/tolvane/secrets.json", {{"vx.device.token", "old"}});
  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "current"));
  // Reading the old file is logged with its name, so no such line means it was not used at all.
  EXPECT_FALSE(logs.contains("Tolvane"));
}

TEST_F(LocalStoreSecrets, NonJsonFileIsLoggedWithoutItsContentAndReplacedByTheNextWrite) {
  // The closing brace is missing, so the text does not parse although the token in it is complete.
  tmp.write("config/vexel/secrets.json", "{\"vx.device.token\": \"tok-in-broken-file\"", 0600);
  EXPECT_EQ(test::await(store->loadDeviceToken()), std::nullopt);
  EXPECT_EQ(test::await(store->loadAccessToken()), std::nullopt);
  // Two loads but one log line: the failed read is remembered and not repeated with each load.
  EXPECT_EQ(logs.count("secrets file unreadable: "), 1u);
  // Comparing the position found, not the line, keeps a failing check from printing the line
  // itself.
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find("tok-in-broken-file"), std::string::npos);

  test::await(store->saveDeviceToken("tok-new"));
  EXPECT_TRUE(sameJson(secretsOnDisk(), {{"vx.device.token", "tok-new"}}));
}

TEST_F(LocalStoreSecrets, FileThatIsADirectoryGivesNoSecretsAndKeepsWritesInMemory) {
  // Writing a file below secrets.json turns that name into a directory, so it can be neither read
  // as a file nor replaced by one.
  tmp.write("config/vexel/secrets.json/inside", "x");
  EXPECT_EQ(test::await(store->loadDeviceToken()), std::nullopt);
  EXPECT_EQ(logs.count("secrets file unreadable: "), 1u);

  test::await(store->saveDeviceToken("tok-memory"));
  // The failed write shows in the log alone; the save itself completes without throwing.
  EXPECT_EQ(logs.count("secrets file write failed: "), 1u);
  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "tok-memory"));
}

TEST_F(LocalStoreSecrets, FailedSaveLeavesThePreviousFileIntact) {
  writeSecrets("config/vexel/secrets.json", {{"vx.device.token", "tok-old"}});
  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "tok-old"));
  // A read-only directory stops everyone but root; the directory in the
  // temporary file's place stops root as well.
  tmp.write("config/vexel/secrets.json.tmp/blocker", "x");
  // Mode 0500 still lets the owner read the old file for the check below, but not create or
  // replace anything in the directory.
  ASSERT_EQ(::chmod(tmp.file("config/vexel").c_str(), 0500), 0);

  test::await(store->saveDeviceToken("tok-new"));
  EXPECT_EQ(logs.count("secrets file write failed: "), 1u);
  EXPECT_TRUE(sameJson(secretsOnDisk(), {{"vx.device.token", "tok-old"}}));
  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "tok-new")) << "kept in memory for the run";
}

TEST_F(LocalStoreSecrets, FallbackPreferenceIsReturnedCopiedAndRemovedAtTheNextWrite) {
  prefs->entries["fallback.vx.auth.refresh"] = "ref-fallback";
  EXPECT_TRUE(holds(test::await(store->loadRefreshToken()), "ref-fallback"));
  // The load itself writes the copy, while the preference entry stays until the key is saved.
  EXPECT_TRUE(sameJson(secretsOnDisk(), {{"vx.auth.refresh", "ref-fallback"}}));
  EXPECT_TRUE(prefs->has("fallback.vx.auth.refresh")) << "removed only when the key is written";

  // Saving the refresh token drops its fallback entry. If that stayed, removing the token from the
  // file later would bring the old value back at the next load.
  test::await(store->saveAuthTokens("acc-2", "ref-2"));
  EXPECT_FALSE(prefs->has("fallback.vx.auth.refresh"));
  EXPECT_TRUE(sameJson(secretsOnDisk(), {{"vx.auth.refresh", "ref-2"}, {"vx.auth.access", "acc-2"}}));
}

TEST_F(LocalStoreSecrets, FileValueWinsOverTheFallbackPreference) {
  writeSecrets("config/vexel/secrets.json", {{"vx.device.token", "from-file"}});
  prefs->entries["fallback.vx.device.token"] = "from-prefs";
  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "from-file"));
}

TEST_F(LocalStoreSecrets, LockedKeyringIsNeverRead) {
  keyring->items["vx.device.token"] = "from-keyring";
  writeSecrets("config/vexel/secrets.json", {{"vx.device.token", "from-file"}});
  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "from-file"));
  // The fake records the keys it is asked for, so an empty list shows that the keyring was not
  // asked, not merely that the file won.
  EXPECT_TRUE(keyring->readKeys.empty());
}

TEST_F(LocalStoreSecrets, UnlockedKeyringIsReadUntilTheDeviceTokenWasTakenOver) {
  probe->answer = true;
  keyring->items = {{"vx.auth.access", "acc-keyring"}, {"vx.device.token", "dev-keyring"}};
  writeSecrets("config/vexel/secrets.json", {{"vx.auth.access", "acc-file"}, {"vx.auth.refresh", "ref-file"}});

  // While the takeover is not yet recorded, the keyring wins over the file: "acc-keyring" is
  // returned although the file has "acc-file".
  EXPECT_TRUE(holds(test::await(store->loadAccessToken()), "acc-keyring"));
  // The flag depends on the device token. Finding the access token does not set it, so the next
  // loads still ask the keyring.
  EXPECT_FALSE(prefs->has("vx.linux.keyring_migrated"));
  EXPECT_TRUE(holds(test::await(store->loadRefreshToken()), "ref-file")) << "nothing in the keyring";
  // One read for the access token, which was found, and one for the refresh token, which was not
  // and came from the file.
  EXPECT_EQ(keyring->readKeys.size(), 2u);
  EXPECT_EQ(keyring->limits.front(), milliseconds(4000));

  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "dev-keyring"));
  // The device token has now been found in the keyring, and this ends the takeover.
  EXPECT_EQ(prefs->entries.at("vx.linux.keyring_migrated"), Json(true));
  EXPECT_TRUE(sameJson(
      secretsOnDisk(),
      {{"vx.auth.access", "acc-keyring"}, {"vx.auth.refresh", "ref-file"}, {"vx.device.token", "dev-keyring"}}));

  // Taken over for good: the keyring is not asked again, even by a new run.
  auto nextRun = makeStore();
  EXPECT_TRUE(holds(test::await(nextRun->loadAccessToken()), "acc-keyring"));
  // Access, refresh and device token make three reads; the new run adds none.
  EXPECT_EQ(keyring->readKeys.size(), 3u);
}

TEST_F(LocalStoreSecrets, KeyringErrorIsLoggedAndTheFileValueUsed) {
  probe->answer = true;
  keyring->error = "No such interface";
  writeSecrets("config/vexel/secrets.json", {{"vx.device.token", "from-file"}});
  EXPECT_TRUE(holds(test::await(store->loadDeviceToken()), "from-file"));
  EXPECT_TRUE(logs.contains("secure storage read failed: No such interface"));
  // A failed read does not count as a takeover, so the keyring remains a source for later loads.
  EXPECT_FALSE(prefs->has("vx.linux.keyring_migrated"));
}

TEST_F(LocalStoreSecrets, KeyringThatDoesNotAnswerIsGivenUpAfterFourSeconds) {
  probe->answer = true;
  keyring->hang = true;
  prefs->entries["fallback.vx.device.token"] = "from-prefs";
  ScopedVirtualScheduler sched;
  auto token = store->loadDeviceToken();
  // Time may move only once the keyring read has begun; otherwise the steps below would not
  // measure its four-second limit.
  ASSERT_TRUE(test::pumpUntil(*sched, [&] { return keyring->readKeys.size() == 1; }));

  sched->advance(milliseconds(3999));
  EXPECT_FALSE(token.done());
  sched->advance(milliseconds(1));
  ASSERT_TRUE(test::pumpUntil(*sched, [&] { return token.done(); }));
  // The file has nothing for this key, so after the time limit the search goes on to the fallback
  // preference.
  EXPECT_TRUE(holds(test::await(token), "from-prefs"));
  EXPECT_TRUE(logs.contains("secure storage read failed: timed out"));
}

TEST_F(LocalStoreSecrets, SavesStartedTogetherAreWrittenInOrderAndTheLastStateWins) {
  auto a = store->saveDeviceToken("dev-1");
  auto b = store->savePermanentPasswordHash(std::string(64, 'a'));
  auto c = store->saveRemotePassword("123456782", "remote-pw");
  auto d = store->savePermanentPasswordHash(std::nullopt);
  // All four saves are under way before the first is awaited. b sets the password hash and d
  // removes it, so a hash left in the file would mean that they were written out of order. The
  // other two keys must survive, which they would not if one save overwrote another's change.
  for (auto* t : {&a, &b, &c, &d}) test::await(*t);
  EXPECT_TRUE(sameJson(secretsOnDisk(), {{"vx.device.token", "dev-1"}, {"vx.remote.password.123456782", "remote-pw"}}));
}

TEST_F(LocalStoreSecrets, DeviceKeyPairNeedsBothHalvesOf32Bytes) {
  DeviceKeyPair pair;
  // Private bytes run from 0 to 31 and public bytes from 255 down to 224, so swapped halves or a
  // changed byte order cannot compare equal.
  for (int i = 0; i < 32; ++i) {
    pair.privateKey[i] = static_cast<std::uint8_t>(i);
    pair.publicKey[i] = static_cast<std::uint8_t>(255 - i);
  }
  test::await(store->saveDeviceKeyPair(pair));
  auto loaded = test::await(store->loadDeviceKeyPair());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(*loaded == pair);
  Json onDisk = secretsOnDisk();
  EXPECT_EQ(onDisk["vx.device.public_key"], Json(pair.publicKeyBase64()));
  // 32 bytes fill 11 groups of three, the last one padded, and 11 * 4 = 44 Base64 characters.
  EXPECT_EQ(onDisk["vx.device.private_key"].get<std::string>().size(), 44u);

  struct Case {
    const char* name;
    Json map;
  };
  // Either half alone gives no pair. In the last case both are present, but four Base64 characters
  // hold at most 3 bytes where 32 are needed.
  const std::vector<Case> cases = {
      {"public half missing", {{"vx.device.private_key", pair.publicKeyBase64()}}},
      {"private half missing", {{"vx.device.public_key", pair.publicKeyBase64()}}},
      {"short key", {{"vx.device.private_key", "AAAA"}, {"vx.device.public_key", pair.publicKeyBase64()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory and store for each case, because the fixture's store already holds the valid
    // pair.
    test::TempDir other;
    other.write("config/vexel/secrets.json", c.map.dump(), 0600);
    auto fresh = LocalStore::create({prefs, keyring, probe, other.file("config")});
    EXPECT_FALSE(test::await(fresh->loadDeviceKeyPair()).has_value());
  }
}

TEST_F(LocalStoreSecrets, SavingNoneRemovesTokensDigestsAndRememberedPasswords) {
  test::await(store->saveAuthTokens("acc", "ref"));
  test::await(store->savePermanentPasswordHash(std::string(64, 'f')));
  test::await(store->saveRemotePassword("123456782", "pw"));
  EXPECT_TRUE(holds(test::await(store->loadRemotePassword("123456782")), "pw"));
  // Remembered passwords are kept under one key per remote ID, so a password saved for one ID is
  // not returned for another.
  EXPECT_EQ(test::await(store->loadRemotePassword("987654321")), std::nullopt);

  test::await(store->saveAuthTokens(std::nullopt, std::nullopt));
  test::await(store->savePermanentPasswordHash(std::nullopt));
  test::await(store->saveRemotePassword("123456782", std::nullopt));
  EXPECT_TRUE(sameJson(secretsOnDisk(), Json::object()));
  // The file is not deleted when the last secret goes; it stays behind as an empty object.
  EXPECT_EQ(tmp.read("config/vexel/secrets.json"), "{}");
  EXPECT_EQ(test::await(store->loadAccessToken()), std::nullopt);
}

TEST_F(LocalStoreSecrets, SessionPasswordIsExportedPrivatelyAndFailuresAreSilent) {
  test::await(store->exportSessionPassword("k3x9pa"));
  test::await(store->exportSessionPassword("m2q7zt"));
  // The second export replaces the first and is not appended to it, and the password is followed
  // by a newline.
  EXPECT_EQ(tmp.read("config/vexel/session_password"), "m2q7zt\n");
  EXPECT_EQ(tmp.mode("config/vexel/session_password"), 0600);

  // A configuration base below a regular file cannot be created, not even by root.
  tmp.write("not-a-dir", "x");
  auto blocked = LocalStore::create({prefs, keyring, probe, tmp.file("not-a-dir/config")});
  // Drops anything logged so far, so the check for an empty log speaks for the failed export
  // alone.
  logs.clear();
  EXPECT_NO_THROW(test::await(blocked->exportSessionPassword("k3x9pa")));
  EXPECT_TRUE(logs.lines().empty());
}

TEST(LocalStoreLocations, SecretsGoUnderTheConfigurationBaseAndItemsUnderTheDataDirectory) {
  test::TempDir tmp;
  test::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", tmp.file("cfg"));
  env.set("XDG_DATA_HOME", tmp.file("data"));
  // nullptr for the preferences and nullopt for the configuration base make the store choose its
  // own locations, here from the two variables set above.
  auto store = LocalStore::create({nullptr, std::make_shared<test::FakeSecretStore>(),
                                   std::make_shared<test::FakeKeyringProbe>(false), std::nullopt});
  EXPECT_EQ(store->appDir(), tmp.file("cfg/vexel"));
  test::await(store->saveVxId("123456782"));
  test::await(store->saveDeviceToken("dev"));
  EXPECT_EQ(Json::parse(tmp.read("data/vexel/preferences.json"))["vx.id"], Json("123456782"));
  EXPECT_TRUE(Json::parse(tmp.read("cfg/vexel/secrets.json")).contains("vx.device.token"));
  EXPECT_EQ(tmp.mode("data/vexel/preferences.json"), 0600);

  // An empty XDG_CONFIG_HOME counts as unset, so the base falls back to HOME with .config below
  // it.
  env.set("XDG_CONFIG_HOME", "");
  env.set("HOME", tmp.file("home"));
  auto fromHome =
      LocalStore::create({std::make_shared<test::FakePreferences>(), std::make_shared<test::FakeSecretStore>(),
                          std::make_shared<test::FakeKeyringProbe>(false), std::nullopt});
  EXPECT_EQ(fromHome->appDir(), tmp.file("home/.config/vexel"));
}

}  // namespace
}  // namespace vx
