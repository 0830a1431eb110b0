// SPDX-License-Identifier: GPL-3.0-or-later
// Registering the link schemes with the user's desktop: a hidden entry for
// the running executable and the defaults in mimeapps.list, only for schemes
// nobody else handles; xdg-mime (what xdg-open asks) then names the entry.
// Exec values are quoted the way desktop entries require.
#include "shell/url_scheme_registration.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <map>

#include "tests/support/temp_dir.h"

namespace {

using vx::test::TempDir;

// What `xdg-mime query default <type>` answers with these folders.
std::string XdgMimeDefault(const TempDir& dir, const std::string& type) {
  g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", dir.file("config").c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", dir.file("data").c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_DIRS", dir.file("none").c_str(), TRUE);
  g_subprocess_launcher_setenv(launcher, "XDG_DATA_DIRS", dir.file("none").c_str(), TRUE);
  g_subprocess_launcher_unsetenv(launcher, "XDG_CURRENT_DESKTOP");
  g_autoptr(GSubprocess) p =
      g_subprocess_launcher_spawn(launcher, nullptr, "xdg-mime", "query", "default", type.c_str(), nullptr);
  EXPECT_NE(p, nullptr) << "xdg-mime is missing (scripts/install-deps installs xdg-utils)";
  if (!p) return "";
  gchar* out = nullptr;
  g_subprocess_communicate_utf8(p, nullptr, nullptr, &out, nullptr, nullptr);
  std::string text = out ? out : "";
  g_free(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(UrlSchemeRegistration, MakesTheProgramTheHandlerOfUnclaimedSchemesAndLeavesOthersAlone) {
  TempDir dir;
  // The user already chose another program for the earlier name's scheme.
  dir.write("config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/tolvane=tolvane.desktop\ntext/plain=editor.desktop\n");
  std::map<std::string, std::string> handlers{{"tolvane", "tolvane.desktop"}};
  // xdg-mime only names an entry whose program exists.
  dir.write("bin/vexel", "#!/bin/sh\n", 0755);
  UrlSchemeSetup setup{dir.file("data"), dir.file("config"), dir.file("bin/vexel"),
                       [&](const std::string& scheme) { return handlers[scheme]; }};

  EXPECT_EQ(RegisterUrlSchemes(setup), std::vector<std::string>{"vexel"});
  const std::string entry = dir.read(std::string("data/applications/") + kUrlHandlerDesktopId);
  EXPECT_NE(entry.find("Exec=" + dir.file("bin/vexel") + " %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/vexel;x-scheme-handler/tolvane;\n"), std::string::npos);
  EXPECT_NE(entry.find("NoDisplay=true\n"), std::string::npos);
  const std::string list = dir.read("config/mimeapps.list");
  EXPECT_NE(list.find(std::string("x-scheme-handler/vexel=") + kUrlHandlerDesktopId), std::string::npos) << list;
  EXPECT_NE(list.find("x-scheme-handler/tolvane=tolvane.desktop"), std::string::npos) << "the user's choice stays";
  EXPECT_NE(list.find("text/plain=editor.desktop"), std::string::npos) << "other defaults stay";
  EXPECT_EQ(XdgMimeDefault(dir, "x-scheme-handler/vexel"), kUrlHandlerDesktopId);

  // Later starts from elsewhere: our own registration follows the program,
  // quoted when its path needs it.
  handlers["vexel"] = kUrlHandlerDesktopId;
  setup.executable = "/opt/vexel build/bin/vexel";
  EXPECT_EQ(RegisterUrlSchemes(setup), std::vector<std::string>{"vexel"});
  EXPECT_NE(dir.read(std::string("data/applications/") + kUrlHandlerDesktopId)
                .find("Exec=\"/opt/vexel build/bin/vexel\" %u\n"),
            std::string::npos);

  // An installed package handles both: nothing is written any more.
  handlers["vexel"] = "com.vexel.vexel.desktop";
  setup.executable = "/somewhere/else/vexel";
  EXPECT_TRUE(RegisterUrlSchemes(setup).empty());
  EXPECT_NE(dir.read(std::string("data/applications/") + kUrlHandlerDesktopId).find("/opt/vexel build/bin/vexel"),
            std::string::npos);
}

TEST(UrlSchemeRegistration, QuotesExecValuesOnlyWhenDesktopEntriesRequireIt) {
  EXPECT_EQ(DesktopExecQuote("/usr/bin/vexel"), "/usr/bin/vexel");
  EXPECT_EQ(DesktopExecQuote("/opt/my apps/vexel"), "\"/opt/my apps/vexel\"");
  EXPECT_EQ(DesktopExecQuote("/opt/$HOME/ve\"x`el"), "\"/opt/\\$HOME/ve\\\"x\\`el\"");
}

}  // namespace
