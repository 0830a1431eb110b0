// SPDX-License-Identifier: GPL-3.0-or-later
// One device runs once: the application id follows the configuration
// directory, so the user's own device keeps "com.vexel.vexel" and any other
// directory gets an id of its own that is a valid bus name.
#include "shell/application_id.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace {

TEST(ApplicationId, TheUsersOwnDirectoryKeepsTheProductsIdAndEveryOtherOneGetsItsOwn) {
  const std::string standard = "/home/ann/.config";
  EXPECT_EQ(ApplicationIdFor(standard, standard), "com.vexel.vexel");
  const std::string a = ApplicationIdFor("/tmp/device-a/config", standard);
  const std::string b = ApplicationIdFor("/tmp/device-b/config", standard);
  EXPECT_NE(a, b);
  EXPECT_NE(a, "com.vexel.vexel");
  EXPECT_EQ(a, ApplicationIdFor("/tmp/device-a/config", standard)) << "stable for a directory";
  EXPECT_EQ(a.rfind("com.vexel.vexel.d", 0), 0u);
  for (const auto& id : {a, b, ApplicationIdFor("/tmp/0starts-with-a-digit", standard)}) {
    EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
  }
}

}  // namespace
