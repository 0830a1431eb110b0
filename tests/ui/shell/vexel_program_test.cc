// SPDX-License-Identifier: GPL-3.0-or-later
// The built program: started under the test display it maps a "Vexel"
// window whose content is drawn by libapp.so, loaded through the real path
// (bin/vexel finds bin/lib/libapp.so). A screenshot of the window is kept as
// artifacts/vexel-window.png. Two devices (two configuration directories)
// are two independent processes with a window each; a second start of the
// same device hands itself to the running one and ends.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <memory>
#include <string>

#include "tests/support/loop.h"
#include "tests/support/temp_dir.h"

// Last: Xlib's macros would clash with the headers above.
#include "tests/ui/shell/program_windows.h"

namespace {

using vx::test::FindWindowOf;
using vx::test::runLoopUntil;
using vx::test::TopLevel;

struct Program {
  GSubprocess* process = nullptr;
  std::string stderrPath;
  pid_t pid() const { return process ? static_cast<pid_t>(std::stoi(g_subprocess_get_identifier(process))) : 0; }
  ~Program() {
    if (!process) return;
    g_subprocess_send_signal(process, SIGTERM);
    g_subprocess_wait(process, nullptr, nullptr);
    g_object_unref(process);
  }
};

std::unique_ptr<Program> Start(const vx::test::TempDir& home, const std::string& name,
                               std::vector<std::string> args = {}, const std::string& config = "config") {
  auto program = std::make_unique<Program>();
  g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
  g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", home.file(config).c_str(), TRUE);
  program->stderrPath = home.file(name + ".stderr");
  g_subprocess_launcher_set_stderr_file_path(launcher, program->stderrPath.c_str());
  g_subprocess_launcher_set_stdout_file_path(launcher, home.file(name + ".stdout").c_str());
  std::vector<const char*> argv{VX_BIN_DIR "/vexel"};
  for (auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  program->process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
  EXPECT_NE(program->process, nullptr) << (error ? error->message : "");
  g_clear_error(&error);
  return program;
}

// Pixels darker than the toolkit's light background, in a rectangle.
int DarkPixels(GdkPixbuf* shot, int x0, int y0, int w, int h) {
  int channels = gdk_pixbuf_get_n_channels(shot);
  int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  int dark = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if ((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000 < 110) ++dark;
    }
  }
  return dark;
}

class VexelProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }
};

TEST_F(VexelProgram, ShowsAVexelWindowWithTheAppsRootViewDrawn) {
  vx::test::TempDir home;
  auto program = Start(home, "first");
  ASSERT_NE(program->process, nullptr);
  std::optional<TopLevel> window;
  ASSERT_TRUE(
      runLoopUntil([&] { return (window = FindWindowOf(program->pid())).has_value(); }, std::chrono::seconds(30)))
      << "no window; stderr: " << home.read("first.stderr");
  EXPECT_EQ(window->title, "Vexel");
  EXPECT_EQ(window->width, 1280);
  EXPECT_EQ(window->height, 720);

  // Wait until the label of libapp.so is drawn: dark text in the middle of
  // a light window.
  GdkPixbuf* shot = nullptr;
  auto drawn = [&] {
    if (shot) g_object_unref(shot);
    shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), window->x, window->y, window->width, window->height);
    if (!shot) return false;
    int cx = window->width / 2;
    int cy = window->height / 2;
    bool lightCorners =
        DarkPixels(shot, 0, 0, 40, 40) == 0 && DarkPixels(shot, window->width - 40, window->height - 40, 40, 40) == 0;
    return lightCorners && DarkPixels(shot, cx - 150, cy - 40, 300, 80) > 20;
  };
  EXPECT_TRUE(runLoopUntil(drawn, std::chrono::seconds(20))) << "stderr: " << home.read("first.stderr");
  ASSERT_NE(shot, nullptr);
  g_mkdir_with_parents(VX_BUILD_DIR "/artifacts", 0755);
  EXPECT_TRUE(gdk_pixbuf_save(shot, VX_BUILD_DIR "/artifacts/vexel-window.png", "png", nullptr, nullptr));
  g_object_unref(shot);

  EXPECT_EQ(home.read("first.stderr").find("Failed"), std::string::npos) << home.read("first.stderr");
}

TEST_F(VexelProgram, TwoDevicesAreTwoIndependentProcessesWithTheirOwnWindows) {
  vx::test::TempDir home;
  auto first = Start(home, "one", {}, "config-one");
  auto second = Start(home, "two", {}, "config-two");
  ASSERT_NE(first->process, nullptr);
  ASSERT_NE(second->process, nullptr);
  std::optional<TopLevel> a;
  std::optional<TopLevel> b;
  ASSERT_TRUE(runLoopUntil(
      [&] {
        a = FindWindowOf(first->pid());
        b = FindWindowOf(second->pid());
        return a && b;
      },
      std::chrono::seconds(30)))
      << home.read("one.stderr") << home.read("two.stderr");
  EXPECT_NE(a->id, b->id);
  // Ending one leaves the other running.
  first.reset();
  EXPECT_TRUE(FindWindowOf(second->pid()).has_value());
  EXPECT_EQ(kill(second->pid(), 0), 0);
}

TEST_F(VexelProgram, ASecondStartOfTheSameDeviceHandsItselfToTheRunningOneAndEnds) {
  vx::test::TempDir home;
  auto first = Start(home, "one");
  ASSERT_TRUE(runLoopUntil([&] { return FindWindowOf(first->pid()).has_value(); }, std::chrono::seconds(30)))
      << home.read("one.stderr");
  auto again = Start(home, "again");
  bool ended =
      runLoopUntil([&] { return g_subprocess_get_identifier(again->process) == nullptr; }, std::chrono::seconds(20));
  ASSERT_TRUE(ended) << "the second start kept running; " << home.read("again.stderr");
  EXPECT_EQ(g_subprocess_get_exit_status(again->process), 0) << home.read("again.stderr");
  EXPECT_TRUE(FindWindowOf(first->pid()).has_value()) << "the first one runs on";
}

// A link's session password does not stay readable in the running
// program's arguments, which anyone on the machine can list.
TEST_F(VexelProgram, ALinksPasswordIsNotLeftInTheProcessArguments) {
  vx::test::TempDir home;
  auto program = Start(home, "linked", {"vexel://123456782?pw=Zq7xY2"});
  ASSERT_TRUE(runLoopUntil([&] { return FindWindowOf(program->pid()).has_value(); }, std::chrono::seconds(30)))
      << home.read("linked.stderr");
  gchar* raw = nullptr;
  gsize length = 0;
  const std::string path = "/proc/" + std::to_string(program->pid()) + "/cmdline";
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &raw, &length, nullptr));
  std::string cmdline(raw, length);
  g_free(raw);
  EXPECT_NE(cmdline.find("vexel://123456782?pw=******"), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find("Zq7xY2"), std::string::npos) << "the password is readable in " << path;
}

}  // namespace
