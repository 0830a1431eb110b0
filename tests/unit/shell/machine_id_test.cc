// SPDX-License-Identifier: GPL-3.0-or-later
// The machine identifier: the first line of the system file, else of D-Bus's
// copy, else empty; the line as it is, without its line break.
#include "shell/machine_id.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/temp_dir.h"

namespace vx::shell {
namespace {

struct IdCase {
  const char* what;
  std::optional<std::string> primary;  // nullopt: no such file
  std::optional<std::string> fallback;
  std::string expect;
};

TEST(MachineId, FirstLineOfTheFirstFileThatGivesOne) {
  const IdCase cases[] = {
      {"system file", "0123abcd\n", "ffff\n", "0123abcd"},
      {"without a line break", "0123abcd", std::nullopt, "0123abcd"},
      {"only the first line", "one\ntwo\n", std::nullopt, "one"},
      {"kept unchanged", " id with spaces\r\n", std::nullopt, " id with spaces\r"},
      {"empty system file", "", "dbus-id\n", "dbus-id"},
      {"empty first line", "\nsecond\n", "dbus-id\n", "dbus-id"},
      {"no system file", std::nullopt, "dbus-id\nrest", "dbus-id"},
      {"neither file", std::nullopt, std::nullopt, ""},
      {"both empty", "", "\n", ""},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    if (c.primary) dir.write("machine-id", *c.primary);
    if (c.fallback) dir.write("dbus/machine-id", *c.fallback);
    EXPECT_EQ(MachineId(dir.file("machine-id").c_str(), dir.file("dbus/machine-id").c_str()), c.expect);
  }
}

}  // namespace
}  // namespace vx::shell
