// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/app_settings.h"

#include <gtest/gtest.h>

#include "base/json_read.h"

namespace vx {
namespace {

// Adjacent raw literals join into one string, the compact dump of a default AppSettings. It is
// compared byte for byte, so key order counts as well as values. The null test parses the same
// text to get its list of keys, so a new field has to be added here to be covered by both tests.
constexpr const char* kDefaultText =
    R"({"display_name":"","locale":"fr","theme_mode":"system","accepts_incoming":true,)"
    R"("auto_lock":false,"telemetry":true,"allow_list":[],"block_list":[],)"
    R"("permanent_password_set":false,"quality_mode":"balanced","device_name":"",)"
    R"("run_in_background":true,"hide_dock_icon":false,"launch_at_login":false,)"
    R"("floating_session_tools":false,"show_session_stats":false,"mini_when_hosted":true,)"
    R"("touch_pointer_mode":"","trust_account_devices_opt_in":false,)"
    R"("auto_accept_session_password":false,"signaling_url":"","api_url":"","certificate_sha256":""})";

// Every field away from its default.
AppSettings changed() {
  // A field left at its default would survive the round trip even if toJson or fromJson skipped
  // it. Booleans that default to true, such as runInBackground, are therefore false here and the
  // others true.
  AppSettings s;
  s.displayName = "Front desk";
  s.locale = "en";
  s.themeMode = "dark";
  s.acceptsIncoming = false;
  s.autoLock = true;
  s.telemetry = false;
  // The all-zero entry would shrink to "0" if list entries ever passed through a number.
  s.allowList = {"123456782", "000000000"};
  s.blockList = {"999999998"};
  s.permanentPasswordSet = true;
  s.qualityMode = "quality";
  s.deviceName = "kiosk-3";
  s.runInBackground = false;
  s.hideDockIcon = true;
  s.launchAtLogin = true;
  s.floatingSessionTools = true;
  s.showSessionStats = true;
  s.miniWhenHosted = false;
  s.touchPointerMode = "direct";
  s.trustAccountDevices = true;
  s.autoAcceptSessionPassword = true;
  // These three values share one member here, but the JSON holds them as separate top-level keys.
  s.server = {"wss://vexel.example.org/v1/ws", "https://vexel.example.org/v1", "ab:cd"};
  return s;
}

TEST(AppSettings, DefaultsWriteEveryKeyInOrder) { EXPECT_EQ(AppSettings{}.toJson().dump(), kDefaultText); }

TEST(AppSettings, EmptyOrNullObjectDecodesToExactDefaults) {
  EXPECT_EQ(AppSettings::fromJson(Json::object()), AppSettings{});
  // Every key present but null.
  Json nulls = Json::parse(kDefaultText);
  // items() hands out references, so each assignment turns the stored value into JSON null while
  // its key stays.
  for (auto& [key, value] : nulls.items()) value = nullptr;
  EXPECT_EQ(AppSettings::fromJson(nulls), AppSettings{});
}

TEST(AppSettings, RoundTripsEveryField) {
  const AppSettings s = changed();
  const Json j = s.toJson();
  EXPECT_EQ(AppSettings::fromJson(j), s);
  // Going through text as well catches a value that survives only as an in-memory Json object.
  EXPECT_EQ(AppSettings::fromJson(Json::parse(j.dump())), s);
  // Same keys, same order as the defaults.
  const Json d = AppSettings{}.toJson();
  // The loop below is bounded by d alone, so a shorter j would send its iterator past the end.
  // Equal sizes must hold before it starts.
  ASSERT_EQ(j.size(), d.size());
  auto a = j.begin();
  for (auto b = d.begin(); b != d.end(); ++a, ++b) EXPECT_EQ(a.key(), b.key());
}

TEST(AppSettings, ListsAcceptScalarsAsText) {
  // Entries may be numbers, booleans or strings, and each becomes text: 7.0 loses its fraction and
  // reads "7", true reads "true".
  const auto s = AppSettings::fromJson(Json::parse(R"({"allow_list": [123, "456"],
                                                      "block_list": [7.0, true]})"));
  EXPECT_EQ(s.allowList, (std::vector<std::string>{"123", "456"}));
  EXPECT_EQ(s.blockList, (std::vector<std::string>{"7", "true"}));
}

// Outside the lists nothing is converted: 1 is no boolean and "yes" is none either. One bad value
// throws even beside a valid "locale", so no half-filled settings come back. A list entry must
// still be a scalar, which [[1]] breaks, and the top level must be an object.
TEST(AppSettings, AnyWronglyTypedValueFailsTheWholeDecode) {
  const char* cases[] = {
      R"({"theme_mode": 3, "locale": "en"})",
      R"({"locale": "en", "accepts_incoming": "yes"})",
      R"({"telemetry": 1})",
      R"({"allow_list": "123456782"})",
      R"({"block_list": [[1]]})",
      R"({"trust_account_devices_opt_in": "true"})",
      R"({"display_name": {"a": 1}})",
      R"([])",
      R"("settings")",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(AppSettings::fromJson(Json::parse(text)), JsonDecodeError);
  }
}

TEST(AppSettings, UnknownKeysAndValuesAreCarriedOrIgnored) {
  const auto s = AppSettings::fromJson(Json::parse(
      R"({"future_flag": [1, 2], "quality_mode": "ultra", "theme_mode": "sepia",
          "trust_account_devices": true})"));
  // Unknown mode names are kept as text, not reset.
  EXPECT_EQ(s.qualityMode, "ultra");
  EXPECT_EQ(s.themeMode, "sepia");
  // Only the stored key name counts.
  EXPECT_FALSE(s.trustAccountDevices);
  // Unknown keys are dropped, so reading settings and writing them back loses them.
  EXPECT_EQ(s.toJson().count("future_flag"), 0u);
}

TEST(AppSettings, CopyWithChangesOnlyTheNamedFields) {
  const AppSettings base = changed();
  const AppSettings copy = base.copyWith([](AppSettings& s) {
    s.locale = "fr";
    s.blockList.push_back("111111118");
  });
  EXPECT_EQ(copy.locale, "fr");
  EXPECT_EQ(copy.blockList, (std::vector<std::string>{"999999998", "111111118"}));
  EXPECT_EQ(base.locale, "en");
  EXPECT_EQ(base.blockList.size(), 1u);
  // Undoing the two edits and comparing whole objects shows that no other field moved, without
  // naming each one.
  EXPECT_EQ(copy.copyWith([&](AppSettings& s) {
    s.locale = base.locale;
    s.blockList = base.blockList;
  }),
            base);
}

}  // namespace
}  // namespace vx
