// SPDX-License-Identifier: GPL-3.0-or-later
// The built program as a person's desktop runs it, against a real
// vexel-server on loopback, each start with its own HOME and XDG folders:
// a link opened while it runs (by a second start of the program, as the
// desktop does, and through xdg-open and the scheme registration the
// program made) reaches the running instance, which connects to the linked
// device; started with --background it stays hidden, still registers with
// the service, and a request brings its window forward, where a click on
// Accept answers it.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "tests/integration/controller/controller_fixture.h"
#include "tests/support/loop.h"
#include "tests/support/temp_dir.h"

// Last: Xlib's macros would clash with the headers above.
#include "tests/ui/shell/program_windows.h"

#include <X11/extensions/XTest.h>

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::Device;
using test::FindWindowOf;
using test::runLoopUntil;
using test::TopLevel;
using test::XDisplay;

// A process started with its own environment, ended (SIGTERM) with the test.
struct Process {
  GSubprocess* process = nullptr;
  bool exited = false;
  int status = -1;
  ~Process() {
    if (!process) return;
    if (!exited) {
      g_subprocess_send_signal(process, SIGTERM);
      g_subprocess_wait(process, nullptr, nullptr);
    }
    g_object_unref(process);
  }
  pid_t pid() const { return process ? static_cast<pid_t>(std::stoi(g_subprocess_get_identifier(process))) : 0; }
  bool waitExit(std::chrono::milliseconds limit) {
    return runLoopUntil(
        [&] {
          if (!exited && g_subprocess_get_identifier(process) == nullptr) {
            exited = true;
            status = g_subprocess_get_exit_status(process);
          }
          return exited;
        },
        limit);
  }
};

class VexelProgramServerTest : public test::ControllerServerTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  std::map<std::string, std::string> environment() const {
    return {{"HOME", home.path()},
            {"XDG_CONFIG_HOME", home.file("config")},
            {"XDG_DATA_HOME", home.file("data")},
            {"XDG_CACHE_HOME", home.file("cache")},
            // A private folder first; the system's after it for GTK's own
            // data (settings schemas, icons).
            {"XDG_DATA_DIRS", home.file("system") + ":/usr/local/share:/usr/share"},
            {"VEXEL_SIGNALING_URL", server.signalingUrl()},
            {"VEXEL_API_URL", server.baseUrl() + "/v1"}};
  }
  std::unique_ptr<Process> run(std::vector<std::string> argv, const std::string& log) {
    auto p = std::make_unique<Process>();
    g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
    for (const auto& [k, v] : environment()) g_subprocess_launcher_setenv(launcher, k.c_str(), v.c_str(), TRUE);
    g_subprocess_launcher_set_stdout_file_path(launcher, home.file(log + ".out").c_str());
    g_subprocess_launcher_set_stderr_file_path(launcher, home.file(log + ".err").c_str());
    std::vector<const char*> args;
    for (auto& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    GError* error = nullptr;
    p->process = g_subprocess_launcher_spawnv(launcher, args.data(), &error);
    EXPECT_NE(p->process, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    return p;
  }
  std::unique_ptr<Process> vexel(std::vector<std::string> args, const std::string& log) {
    args.insert(args.begin(), VX_BIN_DIR "/vexel");
    return run(std::move(args), log);
  }
  // The ID of the n-th distinct device that registered with the service,
  // from the service's log lines.
  std::string registeredId(std::size_t n) {
    std::vector<std::string> ids;
    for (const auto& line : server.lines()) {
      auto at = line.find("device registered: #");
      if (at == std::string::npos) continue;
      auto space = line.find(' ', at + 20);
      std::string id = line.substr(space + 1, 9);
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return n < ids.size() ? ids[n] : "";
  }
  bool waitRegistered(std::size_t count) {
    return runLoopUntil([&] { return !registeredId(count - 1).empty(); }, 20s);
  }
  std::string logs(const std::string& name) {
    std::string text;
    for (const char* ext : {".out", ".err"}) {
      if (home.exists(name + ext)) text += home.read(name + ext);
    }
    return text;
  }

  test::TempDir home;
};

// The centre of the success-green pixels (the Accept button) in a window,
// in root coordinates; none while there are too few.
std::optional<std::pair<int, int>> GreenButtonIn(const TopLevel& w) {
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), w.x, w.y, w.width, w.height);
  if (!shot) return std::nullopt;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* px = gdk_pixbuf_read_pixels(shot);
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < w.height; ++y) {
    for (int x = 0; x < w.width; ++x) {
      const guchar* p = px + y * stride + x * channels;
      if (std::abs(p[0] - 0x1B) < 12 && std::abs(p[1] - 0x9C) < 12 && std::abs(p[2] - 0x6B) < 12) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  }
  g_object_unref(shot);
  if (n < 400) return std::nullopt;
  return std::pair<int, int>{w.x + static_cast<int>(sx / n), w.y + static_cast<int>(sy / n)};
}

void ClickAt(int x, int y) {
  Display* d = XDisplay();
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XFlush(d);
}

void SaveWindow(const TopLevel& w, const std::string& name) {
  const char* env = std::getenv("VX_ARTIFACT_DIR");
  std::string dir = (env && *env) ? env : std::string(VX_BUILD_DIR) + "/tests/artifacts";
  g_mkdir_with_parents(dir.c_str(), 0755);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), w.x, w.y, w.width, w.height);
  if (!shot) return;
  gdk_pixbuf_save(shot, (dir + "/" + name + ".png").c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
}

TEST_F(VexelProgramServerTest, ALinkOpenedWhileTheProgramRunsReachesTheRunningInstance) {
  Device first("first-target", server);
  Device second("second-target", server);
  const std::size_t before = 2;
  auto program = vexel({}, "program");
  ASSERT_TRUE(waitRegistered(before + 1)) << logs("program");
  ASSERT_TRUE(runLoopUntil([&] { return FindWindowOf(program->pid()).has_value(); }, 20s));

  // The desktop runs "vexel <link>": that start hands the link over and ends.
  auto opener = vexel({"vexel://" + first->identity().vxId() + "?pw=" + first->incoming().sessionPassword()}, "opener");
  ASSERT_TRUE(opener->waitExit(20s)) << logs("opener");
  EXPECT_EQ(opener->status, 0) << logs("opener");
  ASSERT_TRUE(runLoopUntil([&] { return first->incoming().requests().size() == 1; }, 20s))
      << "the running program did not connect; " << logs("program");
  EXPECT_EQ(first->incoming().requests()[0].message.from.vxId, registeredId(before));
  EXPECT_EQ(registeredId(before + 1), "") << "the opener never became a device of its own";
  EXPECT_EQ(kill(program->pid(), 0), 0) << "the first instance still runs";

  // Through xdg-open, with the handler the running program registered.
  ASSERT_TRUE(runLoopUntil(
      [&] {
        return home.exists("config/mimeapps.list") &&
               home.read("config/mimeapps.list").find("x-scheme-handler/vexel=") != std::string::npos;
      },
      20s))
      << "no link handler registered";
  auto xdg = run({"xdg-open", "vexel://" + second->identity().vxId() + "?pw=" + second->incoming().sessionPassword()},
                 "xdg-open");
  ASSERT_TRUE(xdg->waitExit(20s)) << logs("xdg-open");
  EXPECT_EQ(xdg->status, 0) << logs("xdg-open");
  ASSERT_TRUE(runLoopUntil([&] { return second->incoming().requests().size() == 1; }, 20s))
      << "xdg-open did not reach the running program; " << logs("xdg-open") << logs("program");
  EXPECT_EQ(second->incoming().requests()[0].message.from.vxId, registeredId(before));
}

TEST_F(VexelProgramServerTest, StartedForTheBackgroundItRegistersStaysHiddenAndAcceptsARequest) {
  Device client("client", server);
  auto program = vexel({"--background"}, "background");
  ASSERT_TRUE(waitRegistered(2)) << "no registration while hidden; " << logs("background");
  const std::string id = registeredId(1);
  EXPECT_FALSE(FindWindowOf(program->pid()).has_value()) << "started hidden";
  ASSERT_TRUE(runLoopUntil(
      [&] {
        return home.exists("config/vexel/session_password") && !home.read("config/vexel/session_password").empty();
      },
      10s));
  std::string password = home.read("config/vexel/session_password");
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();

  auto engine = test::await(client->sessions().connectTo(id, password));
  std::optional<TopLevel> window;
  ASSERT_TRUE(runLoopUntil([&] { return (window = FindWindowOf(program->pid())).has_value(); }, 20s))
      << "the request did not bring the window forward; " << logs("background");
  std::optional<std::pair<int, int>> accept;
  ASSERT_TRUE(runLoopUntil([&] { return (accept = GreenButtonIn(*window)).has_value(); }, 20s))
      << "no request dialog drawn";
  SaveWindow(*window, "background_request_dialog");
  ClickAt(accept->first, accept->second);
  ASSERT_TRUE(runLoopUntil(
      [&] { return engine->phase() != SessionPhase::requesting && engine->phase() != SessionPhase::waitingAcceptance; },
      20s))
      << logs("background");
  EXPECT_NE(engine->phase(), SessionPhase::failed) << engine->reason().value_or("");
  EXPECT_TRUE(engine->hasRight(SessionRight::control)) << "accepted with the rights asked for";
}

}  // namespace
}  // namespace vx
