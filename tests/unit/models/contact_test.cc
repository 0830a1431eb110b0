// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/account/contact.h"

#include <gtest/gtest.h>

#include "base/json_read.h"
#include "tests/unit/models/scoped_tz.h"

namespace vx {
namespace {

// Microseconds since the Unix epoch; the LL suffix makes the multiplication 64-bit.
constexpr std::int64_t k2026 = 1767225600LL * 1000000;  // 2026-01-01T00:00:00Z

// Holds Paris time while a test body runs, so expected local texts, such as 01:00 for midnight UTC
// in January, do not depend on the machine's own zone.
class ContactTest : public ::testing::Test {
 private:
  test::ScopedTz tz_{test::kParisTz};
};

// Names split at white space and commas, and empty pieces are skipped. The first characters of at
// most two words are upper-cased, so "ann b c d" gives "AB"; with no word left the result is "?".
// Characters are not bytes: "é" takes two bytes in UTF-8 and must stay whole.
TEST_F(ContactTest, InitialsFromTheName) {
  struct Case {
    const char* name;
    const char* initials;
  };
  const Case cases[] = {
      {"north office", "NO"},
      {"front-desk, annex", "FA"},
      {"x", "X"},
      {"", "?"},
      {"   ", "?"},
      {" ,, , ", "?"},
      {"  alice  ", "A"},
      {",bob", "B"},
      {"ann  b\tc d", "AB"},
      {"émile zola", "ÉZ"},
      {"ßeta", "SS"},  // full upper-case mapping of the first character
      {"1st floor", "1F"},
      {"jean\u00A0paul", "JP"},  // no-break space is white space too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Contact contact;
    contact.name = c.name;
    EXPECT_EQ(contact.initials(), c.initials);
  }
}

TEST_F(ContactTest, WritesKeysInOrderWithLocalDates) {
  Contact c;
  c.id = "c-1";
  c.vxId = "123456782";
  c.name = "North office";
  c.tags = {"work", "paris"};
  c.trusted = true;
  c.online = true;
  // Neither this nor the online flag appears in the expected text, because presence is not stored.
  c.lastSeen = DateTime::fromMicros(k2026, true);
  // 5000 microseconds appear as ".005". The UTC value is written as Paris time, one hour later and
  // without a "Z".
  c.lastConnected = DateTime::fromMicros(k2026 + 5000, true);
  c.platform = "linux";
  EXPECT_EQ(c.toJson().dump(), R"({"id":"c-1","vx_id":"123456782","name":"North office","tags":["work","paris"],)"
                               R"("trusted":true,"last_connected":"2026-01-01T01:00:00.005","platform":"linux"})");
  EXPECT_EQ(Contact{}.toJson().dump(), R"({"id":"","vx_id":"","name":"","tags":[],"trusted":false,)"
                                       R"("last_connected":null,"platform":null})");
}

TEST_F(ContactTest, RoundTripKeepsStoredFieldsAndDropsPresence) {
  Contact c;
  c.id = "c-1";
  c.vxId = "123456782";
  c.name = "Ann";
  c.tags = {"a"};
  c.trusted = true;
  c.online = true;
  c.lastSeen = DateTime::fromMicros(k2026);
  // Built as local time on purpose: the stored text has no offset and reads back as local, so a
  // UTC value would return with a different zone flag. The 123456 microseconds need all six
  // fraction digits to survive.
  c.lastConnected = DateTime::fromMicros(k2026 + 123456);
  c.platform = "macos";
  const Contact back = Contact::fromJson(Json::parse(c.toJson().dump()));
  // Copying everything and then clearing only presence means that a field added to Contact but not
  // to its JSON fails here, once it is set above.
  Contact expected = c;
  expected.online = false;
  expected.lastSeen.reset();
  EXPECT_EQ(back, expected);
}

TEST_F(ContactTest, NumericIdAloneGivesAnOtherwiseEmptyContact) {
  // A numeric id is accepted and kept as text, and missing keys give defaults.
  const Contact c = Contact::fromJson(Json::parse(R"({"id": 42})"));
  EXPECT_EQ(c.id, "42");
  EXPECT_EQ(c.name, "");
  EXPECT_TRUE(c.tags.empty());
  EXPECT_FALSE(c.trusted);
  EXPECT_FALSE(c.online);
  EXPECT_EQ(c.platform, std::nullopt);
  EXPECT_EQ(c.lastConnected, std::nullopt);
}

TEST_F(ContactTest, DecodingRules) {
  const Contact c = Contact::fromJson(Json::parse(
      R"({"id": null, "tags": [1, "two", null], "last_connected": "yesterday",
          "platform": null, "online": true})"));
  EXPECT_EQ(c.id, "");
  // A null entry is dropped rather than kept as an empty tag.
  EXPECT_EQ(c.tags, (std::vector<std::string>{"1", "two"}));
  EXPECT_EQ(c.lastConnected, std::nullopt);  // unparsable counts as absent
  EXPECT_FALSE(c.online);                    // presence is never read
  const Contact utc = Contact::fromJson(Json::parse(R"({"last_connected": "2026-01-01T00:00:00.000Z"})"));
  EXPECT_EQ(utc.lastConnected, DateTime::fromMicros(k2026, true));

  // Wrong types throw, unlike the unreadable date text above, which counts as absent. Numbers pass
  // for "id" and for tags but not for "vx_id", "platform" or a date.
  for (const char* text :
       {R"({"vx_id": 123456782})", R"({"name": false})", R"({"trusted": "yes"})", R"({"tags": "a,b"})",
        R"({"last_connected": 1767225600000})", R"({"platform": 1})", R"({"id": {"v": 1}})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Contact::fromJson(Json::parse(text)), JsonDecodeError);
  }
}

// The JSON form drops online and lastSeen, so a copy made by way of toJson and fromJson would fail
// here.
TEST_F(ContactTest, CopyWithKeepsPresenceAndUnnamedFields) {
  Contact c;
  c.id = "c-1";
  c.name = "Ann";
  c.online = true;
  c.lastSeen = DateTime::fromMicros(k2026);
  c.platform = "linux";
  const Contact copy = c.copyWith([](Contact& x) { x.trusted = true; });
  EXPECT_TRUE(copy.trusted);
  EXPECT_FALSE(c.trusted);
  EXPECT_TRUE(copy.online);
  EXPECT_EQ(copy.lastSeen, c.lastSeen);
  EXPECT_EQ(copy.platform, c.platform);
  EXPECT_EQ(copy.name, "Ann");
  EXPECT_EQ(copy.id, "c-1");
}

}  // namespace
}  // namespace vx
