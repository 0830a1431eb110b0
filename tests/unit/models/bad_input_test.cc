// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile or broken input: malformed text, huge numbers, invalid UTF-8.
#include <gtest/gtest.h>

#include "app/models/models.h"
#include "base/json_read.h"
#include "base/json_write.h"
#include "tests/unit/models/scoped_tz.h"

namespace vx {
namespace {

// Syntax errors, numbers out of range and broken UTF-8 all surface as the one type
// JsonDecodeError, so a caller needs a single catch. Empty text is an error too, not a null value.
TEST(BadInput, MalformedTextIsOneDecodeError) {
  const char* cases[] = {
      "",
      "{",
      R"({"display_name": "Ann)",
      R"({"allow_list": [1, 2)",
      R"({"a": 1} trailing)",
      R"({"n": 1e400})",  // beyond double range
      R"({"n": -1e400})",
      "{\"a\": \"\xFF\"}",  // invalid UTF-8 inside a string
      R"({'a': 1})",
      R"({"a": NaN})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseJson(text), JsonDecodeError);
  }
  // Valid text must still parse, or a parseJson that refused everything would pass the loop above.
  EXPECT_EQ(parseJson(R"({"a": [1]})"), Json::parse(R"({"a": [1]})"));
}

TEST(BadInput, DecodeErrorsDoNotQuoteTheInput) {
  try {
    // The string is never closed, so parsing fails with the value as the last token read, which is
    // where a parser's message tends to quote its input.
    parseJson(R"({"private_key": "c2VjcmV0IGtleSBtYXRlcmlh)");
    // Without this, a call that did not throw would skip the catch block and the test would pass
    // unchecked.
    FAIL() << "no error";
  } catch (const JsonDecodeError& e) {
    EXPECT_EQ(std::string(e.what()).find("c2VjcmV0"), std::string::npos) << e.what();
  }
}

TEST(BadInput, DeeplyNestedTextIsRefusedWhileParsingWithoutRecursion) {
  // At this depth, code that recursed once per bracket could exhaust the stack, so the depth limit
  // has to act during parsing.
  const std::size_t depth = 200000;
  std::string deep(depth, '[');
  deep.append(depth, ']');
  EXPECT_THROW(parseJson(deep), JsonLimitError);
  // Nesting within the bound parses; a record decode rejects it without descending.
  std::string text(20, '[');
  text.append(20, ']');
  const std::string nested = R"({"tags": )" + text + "}";
  // A tag must be a scalar, so the decode can stop at the first inner array whatever lies below
  // it.
  EXPECT_THROW(Contact::fromJson(parseJson(nested)), JsonDecodeError);
}

TEST(BadInput, HugeNumbersFailOrTruncateButNeverWrap) {
  struct Case {
    const char* json;
    bool fails;
    std::int64_t size;
  };
  // INT64_MAX is the last size accepted; one more must throw instead of turning negative. 1e19
  // lies above the limit of about 9.22e18, while 4.5e15 is written as a floating-point number but
  // fits and converts exactly.
  const Case cases[] = {
      {R"({"size": 9223372036854775807})", false, INT64_MAX},
      {R"({"size": 9223372036854775808})", true, 0},
      {R"({"size": 1e19})", true, 0},
      {R"({"size": -1e19})", true, 0},
      {R"({"size": 123456789012345678901234567890})", true, 0},
      {R"({"size": 4.5e15})", false, 4500000000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.fails) {
      EXPECT_THROW(RemoteFileEntry::fromJson(parseJson(c.json)), JsonDecodeError);
    } else {
      EXPECT_EQ(RemoteFileEntry::fromJson(parseJson(c.json)).size, c.size);
    }
  }
  // A huge identifier is still text.
  EXPECT_EQ(Contact::fromJson(parseJson(R"({"id": 123456789012345678901234567890})")).id, "1.2345678901234568e+29");
}

TEST(BadInput, InvalidUtf8InFieldsNeverBreaksWriting) {
  test::ScopedTz tz(test::kParisTz);
  // 0xC3 opens a two-byte sequence, but "(" cannot continue it, and 0xFF is never valid. Each bad
  // byte becomes one U+FFFD (EF BF BD) and the "(" between them is kept.
  const std::string bad = "caf\xC3(\xFF";
  const std::string fixed = "caf\xEF\xBF\xBD(\xEF\xBF\xBD";

  AppSettings settings;
  settings.displayName = bad;
  settings.allowList = {bad};
  Contact contact;
  contact.name = bad;
  contact.tags = {bad};
  contact.platform = bad;
  SessionRecord record;
  record.remoteName = bad;
  Account account;
  account.email = bad;
  ConnectionLogEntry entry;
  entry.detail = bad;
  ScreenInfo screen;
  screen.name = bad;
  RemoteFileEntry file;
  file.name = bad;

  const Json forms[] = {settings.toJson(), contact.toJson(), record.toJson(), account.toJson(),
                        entry.toJson(),    screen.toJson(),  file.toJson()};
  for (const Json& j : forms) {
    std::string text;
    // By default dump() throws on invalid UTF-8, so the repair has to be done already inside each
    // toJson.
    ASSERT_NO_THROW(text = j.dump()) << dumpJson(j);
    EXPECT_NE(text.find(fixed), std::string::npos) << text;
  }
  // The repair is permanent: reading back gives the replacement characters, not the original
  // bytes.
  EXPECT_EQ(Contact::fromJson(parseJson(contact.toJson().dump())).name, fixed);
}

}  // namespace
}  // namespace vx
