// SPDX-License-Identifier: GPL-3.0-or-later
// The files panel over a real session (two engines, the real vexel-server,
// GStreamer data channels): the refresh tool lists the folder again, a file
// sent into the folder shown appears in it without a click, and a transfer
// row says what happens. Screenshots are kept.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <fstream>

#include "app/l10n/app_localizations.h"
#include "app/services/session/session_engine.h"
#include "app/theme/vx_theme_manager.h"
#include "app/ui/session/files_panel.h"
#include "tests/support/loop.h"
#include "tests/support/real_session_pair.h"
#include "tests/ui/ui_test_env.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::runLoopUntil;

// The file chooser's answer, as a person picking `path` would give it.
Task<std::optional<std::string>> pick(std::string path) { co_return path; }

class FilesPanelRealTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::initGtk(); }
  void SetUp() override {
    ASSERT_TRUE(pair.start());
    ASSERT_TRUE(pair.connect());
    ASSERT_TRUE(runLoopUntil([&] { return pair.client->engine->files() && pair.host->engine->files(); }, 15s));
    shared = pair.dir.file("shared");
    g_mkdir_with_parents(shared.c_str(), 0700);
    write(shared + "/a.txt", "first");
    local = pair.dir.file("notes.txt");
    write(local, "sent from the supporter");
  }
  void TearDown() override {
    if (HasFailure()) pair.printLog();
  }
  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  bool listed(const FilesPanel& panel, const std::string& name) {
    if (panel.loading()) return false;
    for (const auto& e : panel.entries())
      if (e.name == name) return true;
    return false;
  }

  test::RealSessionPair pair;
  std::string shared;
  std::string local;
};

TEST_F(FilesPanelRealTest, RefreshListsTheFolderAgainAndASentFileAppearsInTheFolderShown) {
  VxThemeManager theme;
  theme.applyNow(false);
  Gtk::Window window;
  window.get_style_context()->add_class("vx-root");
  FilesPanel panel(pair.client->engine, L10n::forLocale("en"), [picked = local](Gtk::Window*) { return pick(picked); });
  window.set_default_size(360, 640);
  window.add(panel);
  window.show_all();
  panel.open(shared);
  ASSERT_TRUE(runLoopUntil([&] { return listed(panel, "a.txt"); }, 20s)) << "the folder was never listed";

  // A file that appears on the host shows after the refresh tool.
  write(shared + "/b.txt", "second");
  panel.refreshButton().clicked();
  EXPECT_TRUE(runLoopUntil([&] { return listed(panel, "b.txt"); }, 20s)) << "refresh did not list the folder again";

  // Sent into the folder shown: there without a click once it arrived.
  panel.sendButton().clicked();
  EXPECT_TRUE(runLoopUntil([&] { return listed(panel, "notes.txt"); }, 30s)) << "the sent file never appeared";
  ASSERT_FALSE(panel.transferRows().empty());
  EXPECT_EQ(panel.transferRows().front()->amount().get_text(), "23 o / 23 o");
  EXPECT_EQ(panel.transferRows().front()->retryButton(), nullptr);
  test::runLoopUntil([] { return false; }, 150ms);  // the frame clock lays the rows out
  test::saveScreenshot(window, "files_panel_after_upload_en");
}

}  // namespace
}  // namespace vx
