// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/identity/provisioning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

// Runs the loader against real files in a temporary directory instead of a mocked file system.
// place() writes a provision.json below tmp, test::await drives load() or consume() to its end,
// and the tests then compare the parsed data, the captured log lines and the files left on disk.
// The fixture's loader is built from tmp.path(), so tmp has to stay declared ahead of it. The
// location test uses no fixture: it builds the loader without a path and steers it through
// environment variables and the working directory.
class ProvisioningFile : public testing::Test {
 protected:
  void place(const std::string& text, const char* dir = "vexel") {
    tmp.write(std::string(dir) + "/provision.json", text, 0600);
  }

  test::TempDir tmp;
  test::LogCapture logs;
  Provisioning provisioning{tmp.path()};
};

TEST_F(ProvisioningFile, ReadsEveryKeyWithItsRule) {
  struct Case {
    const char* name;
    const char* text;
    ProvisioningData expected;
  };
  // Each row is the file text and the data expected from it. Surrounding whitespace is cut from
  // the email, the code and the server values, but a password keeps its own: " pw with spaces "
  // comes back unchanged. "{}" still yields a value with no field set, which differs from the
  // nullopt of a missing file.
  const std::vector<Case> cases = {
      {"empty object", "{}", {}},
      {"only incoming off", R"({"accepts_incoming": false})", {.acceptsIncoming = false}},
      {"all keys",
       R"({"email": "  ana@example.org\n", "password": " pw with spaces ", "totp": " 123456 ",
           "permanent_password": "short", "accepts_incoming": true, "launch_at_login": false})",
       {.email = "ana@example.org",
        .password = " pw with spaces ",
        .totp = "123456",
        .permanentPassword = "short",
        .acceptsIncoming = true,
        .launchAtLogin = false}},
      {"blank email and totp count as absent",
       R"({"email": "   ", "password": "pw", "totp": "\t"})",
       {.password = "pw"}},
      {"null counts as absent", R"({"email": null, "accepts_incoming": null})", {}},
      {"unknown keys are ignored", R"({"server": 5, "launch_at_login": true})", {.launchAtLogin = true}},
      {"server keys, trimmed",
       R"({"signaling_url": " wss://vx.example.org/v1/ws ", "api_url": "https://vx.example.org/v1",
           "certificate_sha256": "  "})",
       {.server = {"wss://vx.example.org/v1/ws", "https://vx.example.org/v1", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    place(c.text);
    auto got = test::await(provisioning.load());
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(*got == c.expected);
  }
  EXPECT_TRUE(logs.lines().empty());
}

TEST_F(ProvisioningFile, InvalidFileIsReportedByErrorTypeAndLeftInPlace) {
  struct Case {
    const char* text;
    const char* logLine;
  };
  // The first text lacks its closing brace and fails in the parser; the others are well-formed
  // JSON of the wrong type. The expected lines name only the kind of error, so "s3cret" from the
  // file must not appear in the log.
  const std::vector<Case> cases = {
      {"{\"password\": \"s3cret\"", "provisioning file is not valid: parse_error"},
      {R"({"email": 5, "password": "s3cret"})", "provisioning file is not valid: JsonDecodeError"},
      {R"({"accepts_incoming": "no"})", "provisioning file is not valid: JsonDecodeError"},
      {R"(["s3cret"])", "provisioning file is not valid: JsonDecodeError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The capture is shared by all rows, and the comparison below expects exactly one line.
    logs.clear();
    place(c.text);
    EXPECT_EQ(test::await(provisioning.load()), std::nullopt);
    EXPECT_EQ(logs.lines(), std::vector<std::string>{c.logLine});
    EXPECT_TRUE(tmp.exists("vexel/provision.json"));
  }
}

TEST_F(ProvisioningFile, VexelFileIsPreferredAndBothAreDeletedOnConsume) {
  place(R"({"launch_at_login": true})", "vexel");
  // The two files hold opposite values, so the result shows which one was read.
  place(R"({"launch_at_login": false})", "tolvane");
  auto got = test::await(provisioning.load());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->launchAtLogin, true);

  test::await(provisioning.consume());
  EXPECT_FALSE(tmp.exists("vexel/provision.json"));
  EXPECT_FALSE(tmp.exists("tolvane/provision.json"));
  EXPECT_EQ(test::await(provisioning.load()), std::nullopt);
  EXPECT_NO_THROW(test::await(provisioning.consume())) << "nothing left to delete is fine";
}

TEST_F(ProvisioningFile, LegacyFileIsReadWhenItIsTheOnlyOne) {
  place(R"({"accepts_incoming": false})", "tolvane");
  auto got = test::await(provisioning.load());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->acceptsIncoming, false);
}

TEST_F(ProvisioningFile, NoFileGivesNothingAndLogsNothing) {
  EXPECT_EQ(test::await(provisioning.load()), std::nullopt);
  EXPECT_TRUE(logs.lines().empty());
}

TEST(ProvisioningLocation, FollowsXdgConfigHomeThenHomeAndNeedsOneOfThem) {
  test::TempDir xdg, home, cwd;
  xdg.write("vexel/provision.json", R"({"email": "xdg@example.org"})");
  home.write(".config/vexel/provision.json", R"({"email": "home@example.org"})");
  // A file relative to the current directory must not be picked up when
  // neither variable is set.
  cwd.write(".config/vexel/provision.json", R"({"email": "cwd@example.org"})");
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end. With a null buffer getcwd allocates the string, hence the free().
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(cwd.path().c_str()), 0);

  test::ScopedEnv env;
  env.set("XDG_CONFIG_HOME", xdg.path());
  env.set("HOME", home.path());
  EXPECT_EQ(test::await(Provisioning().load()).value().email, "xdg@example.org");
  // An empty XDG_CONFIG_HOME counts as unset, and the search moves on to .config under HOME.
  env.set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(test::await(Provisioning().load()).value().email, "home@example.org");
  env.unset("XDG_CONFIG_HOME");
  env.unset("HOME");
  EXPECT_EQ(test::await(Provisioning().load()), std::nullopt);

  ASSERT_EQ(::chdir(previous), 0);
  std::free(previous);
}

}  // namespace
}  // namespace vx
