// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/storage/file_preferences.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/storage/config_dirs.h"
#include "base/json.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

// Exercises the JSON file behind FilePreferences and the choice of the directories it lives in.
// The preference tests write through one instance and then read through a new one or look at the
// file, so a value has to reach the disk and not merely stay in memory. They also cover a file
// that does not parse and writes that overlap. The last test sets the environment case by case and
// compares the resulting base directories and the default path.
TEST(FilePreferences, ValuesOfEveryTypeSurviveANewInstanceAndWrongTypesReadAsNone) {
  test::TempDir tmp;
  std::string path = tmp.file("data/vexel/preferences.json");
  {
    auto prefs = FilePreferences::create(path);
    test::await(prefs->setString("s", "text"));
    test::await(prefs->setBool("b", true));
    // This number does not fit in 32 bits, so a narrower integer anywhere on the way would be
    // noticed.
    test::await(prefs->setInt("i", 1234567890123));
    test::await(prefs->setString("gone", "x"));
    test::await(prefs->remove("gone"));
  }
  auto prefs = FilePreferences::create(path);
  EXPECT_EQ(test::await(prefs->getString("s")), std::optional<std::string>("text"));
  EXPECT_EQ(test::await(prefs->getBool("b")), std::optional<bool>(true));
  EXPECT_EQ(test::await(prefs->getInt("i")), std::optional<std::int64_t>(1234567890123));
  EXPECT_EQ(test::await(prefs->getString("gone")), std::nullopt);
  EXPECT_EQ(test::await(prefs->getString("missing")), std::nullopt);
  // No conversion takes place between types: a bool read as a string, a string read as an integer
  // and an integer read as a bool give nullopt without throwing.
  EXPECT_EQ(test::await(prefs->getString("b")), std::nullopt);
  EXPECT_EQ(test::await(prefs->getInt("s")), std::nullopt);
  EXPECT_EQ(test::await(prefs->getBool("i")), std::nullopt);

  // Both sides are parsed, so key order and spacing do not matter. That "gone" is missing shows
  // that remove deletes the key and does not store null.
  EXPECT_EQ(Json::parse(tmp.read("data/vexel/preferences.json")),
            Json::parse(R"({"s":"text","b":true,"i":1234567890123})"));
  EXPECT_EQ(tmp.mode("data/vexel/preferences.json"), 0600);
  EXPECT_EQ(tmp.mode("data/vexel"), 0700);
}

TEST(FilePreferences, UnreadableFileIsLoggedReadAsEmptyAndReplacedByTheNextChange) {
  test::TempDir tmp;
  // A complete pair comes before the broken part, so an error message that quotes its input would
  // carry the value into the log.
  tmp.write("p.json", "{\"k\": \"hunter2\", oops", 0600);
  test::LogCapture logs;
  auto prefs = FilePreferences::create(tmp.file("p.json"));
  EXPECT_EQ(test::await(prefs->getString("k")), std::nullopt);
  EXPECT_EQ(logs.count("preferences file unreadable: "), 1u);
  EXPECT_FALSE(logs.contains("hunter2")) << "stored values never reach the log";

  // The change is applied to the empty state, so the broken text is overwritten and "k" does not
  // come back.
  test::await(prefs->setBool("fresh", false));
  EXPECT_EQ(Json::parse(tmp.read("p.json")), Json::parse(R"({"fresh":false})"));
}

TEST(FilePreferences, ChangesStartedTogetherAllReachTheFile) {
  test::TempDir tmp;
  auto prefs = FilePreferences::create(tmp.file("p.json"));
  std::vector<Task<void>> pending;
  // All five writes are started before the first is awaited. If each saved its own earlier
  // snapshot, the last to finish would drop the other keys.
  for (int i = 0; i < 5; ++i) pending.push_back(prefs->setInt("k" + std::to_string(i), i));
  for (auto& t : pending) test::await(t);

  auto reread = FilePreferences::create(tmp.file("p.json"));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(test::await(reread->getInt("k" + std::to_string(i))), std::optional<std::int64_t>(i));
  }
}

// One environment and the paths it must lead to. A nullopt input unsets the variable while an
// empty string sets it to nothing; strictConfigBase is nullopt where neither XDG_CONFIG_HOME nor
// HOME supplies a base.
struct DirCase {
  const char* name;
  std::optional<std::string> xdgConfig, xdgData, home;
  std::string configBase, dataBase;
  std::optional<std::string> strictConfigBase;
};

TEST(ConfigDirs, FollowXdgVariablesThenHomeThenTheCurrentDirectory) {
  const std::vector<DirCase> cases = {
      {"xdg set", "/cfg", "/data", "/home/u", "/cfg", "/data", "/cfg"},
      {"xdg empty", "", "", "/home/u", "/home/u/.config", "/home/u/.local/share", "/home/u/.config"},
      {"xdg unset", std::nullopt, std::nullopt, "/home/u", "/home/u/.config", "/home/u/.local/share",
       "/home/u/.config"},
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, "./.config", "./.local/share", std::nullopt},
      {"only xdg", "/cfg", "/data", std::nullopt, "/cfg", "/data", "/cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnv env;
    // Unsetting is needed as well as setting, because a variable inherited from the environment of
    // the test run would otherwise decide the "unset" cases.
    auto apply = [&](const char* var, const std::optional<std::string>& v) {
      if (v)
        env.set(var, *v);
      else
        env.unset(var);
    };
    apply("XDG_CONFIG_HOME", c.xdgConfig);
    apply("XDG_DATA_HOME", c.xdgData);
    apply("HOME", c.home);
    EXPECT_EQ(ConfigDirs::configBase(), c.configBase);
    EXPECT_EQ(ConfigDirs::dataBase(), c.dataBase);
    EXPECT_EQ(ConfigDirs::configBaseWithoutFallback(), c.strictConfigBase);
    // With HOME=/home/u and no XDG_DATA_HOME this is /home/u/.local/share/vexel/preferences.json.
    EXPECT_EQ(FilePreferences::defaultPath(), c.dataBase + "/vexel/preferences.json");
  }
}

}  // namespace
}  // namespace vx
