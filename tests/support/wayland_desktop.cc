// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/wayland_desktop.h"

#include <dirent.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gst/gst.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "runtime/desktop_session.h"
#include "tests/support/loop.h"

namespace vx::test {

namespace {

using namespace std::chrono_literals;

// Brings up a private headless desktop for tests: a session bus, PipeWire, WirePlumber and then
// the compositor, waiting for sockets and D-Bus interfaces to appear along the way. The processes
// and the clients share the variables from environment(), and adopt() puts a few of them into the
// test process itself. The destructor takes the session down with the compositor first, and
// signals services that the bus launched by itself before stopping the bus.
bool exists(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_EXISTS); }

// Reads to the end of the stream instead of asking for a size, since files in /proc report a size
// of zero. A file that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

::testing::AssertionResult WaylandDesktop::start(const std::vector<std::string>& monitors, Compositor compositor) {
  const char* shell = compositor == Compositor::gnomeShell ? "gnome-shell" : "mutter";
  for (const char* program : {"dbus-daemon", "pipewire", "wireplumber", shell}) {
    gchar* path = g_find_program_in_path(program);
    const bool found = path != nullptr;
    g_free(path);
    if (!found) return ::testing::AssertionFailure() << program << " is missing: scripts/install-deps installs it";
  }
  // The element lookup below needs GStreamer initialised, which the test program may already have
  // done.
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  if (GstElementFactory* f = gst_element_factory_find("pipewiresrc")) {
    // The factory only proves that the plugin is installed, so its reference is dropped at once.
    gst_object_unref(f);
  } else {
    return ::testing::AssertionFailure() << "GStreamer has no pipewiresrc: install gstreamer1.0-pipewire";
  }

  runtimeDir_ = dir_.file("run");
  // The XDG rules want the runtime directory open to its owner alone.
  g_mkdir_with_parents(runtimeDir_.c_str(), 0700);
  g_mkdir_with_parents(dir_.file("home/.config").c_str(), 0700);
  busAddress_ = "unix:path=" + runtimeDir_ + "/bus";
  // Taken only now because it copies runtimeDir_ and busAddress_, which must be set by then.
  const auto env = environment();

  if (!bus_.start({"dbus-daemon", "--session", "--nofork", "--address=" + busAddress_}, env))
    return ::testing::AssertionFailure() << "dbus-daemon: " << bus_.lines().back();
  // The wait also ends when the daemon exits, so running() is asked again afterwards to tell a
  // ready bus from a dead one. The waits for PipeWire and the compositor work the same way.
  if (!runLoopUntil([&] { return exists(runtimeDir_ + "/bus") || !bus_.running(); }, 10s) || !bus_.running())
    return ::testing::AssertionFailure() << "the private session bus did not start";

  if (!pipewire_.start({"pipewire"}, env)) return ::testing::AssertionFailure() << "pipewire did not start";
  if (!runLoopUntil([&] { return exists(runtimeDir_ + "/pipewire-0") || !pipewire_.running(); }, 15s) ||
      !pipewire_.running())
    return ::testing::AssertionFailure() << "pipewire's socket never appeared";
  if (!wireplumber_.start({"wireplumber"}, env)) return ::testing::AssertionFailure() << "wireplumber did not start";

  auto mutterEnv = env;
  mutterEnv.emplace_back("LIBGL_ALWAYS_SOFTWARE", "1");  // no GPU: mesa's llvmpipe
  if (compositor == Compositor::gnomeShell) {
    // GNOME Shell wants a system bus (logind) where /run/systemd/seats
    // exists; an empty one of its own is enough (the names are not there).
    const std::string systemBus = "unix:path=" + runtimeDir_ + "/system_bus";
    if (!systemBus_.start({"dbus-daemon", "--session", "--nofork", "--address=" + systemBus}, env) ||
        !runLoopUntil([&] { return exists(runtimeDir_ + "/system_bus") || !systemBus_.running(); }, 10s))
      return ::testing::AssertionFailure() << "the stand-in system bus did not start";
    mutterEnv.emplace_back("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
  }
  std::vector<std::string> argv{shell, "--headless", "--wayland", "--no-x11", "--wayland-display=" + display_};
  for (const auto& m : monitors) {
    // Each monitor adds a pair of arguments: "1280x720" becomes --virtual-monitor 1280x720.
    argv.emplace_back("--virtual-monitor");
    argv.push_back(m);
  }
  if (!mutter_.start(argv, mutterEnv)) return ::testing::AssertionFailure() << shell << " did not start";
  GDBusConnection* bus = rt::openBusConnection(busAddress_);
  if (!bus) return ::testing::AssertionFailure() << "cannot connect to the private session bus";
  const bool up = runLoopUntil(
      [&] {
        // Ready means both that the interfaces answer on the bus and that the Wayland socket
        // exists, as clients need the socket to connect. An exited compositor ends the wait early
        // instead of using up the whole minute.
        return !mutter_.running() ||
               (rt::probeMutterInterfaces(bus, 500).present() && exists(runtimeDir_ + "/" + display_));
      },
      60s);
  // The connection served only the probing, so it is closed and released before the outcome is
  // looked at, on success and failure alike.
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  if (!up || !mutter_.running())
    return ::testing::AssertionFailure() << shell << ": mutter's remote-desktop interfaces never appeared:\n"
                                         << compositorLog();
  return ::testing::AssertionSuccess();
}

std::vector<std::pair<std::string, std::string>> WaylandDesktop::environment() const {
  return {{"XDG_RUNTIME_DIR", runtimeDir_},
          {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
          {"WAYLAND_DISPLAY", display_},
          {"XDG_SESSION_TYPE", "wayland"},
          {"XDG_CURRENT_DESKTOP", "GNOME"},
          {"HOME", dir_.file("home")},
          {"XDG_CONFIG_HOME", dir_.file("home/.config")},
          {"XDG_DATA_HOME", dir_.file("home/.local/share")},
          {"XDG_CACHE_HOME", dir_.file("home/.cache")},
          {"XDG_STATE_HOME", dir_.file("home/.local/state")},
          // GTK would start the accessibility bus on ours.
          {"NO_AT_BRIDGE", "1"},
          {"GTK_A11Y", "none"},
          {"GDK_BACKEND", "wayland"},
          {"DISPLAY", ""}};
}

void WaylandDesktop::adopt(ScopedEnv& env) {
  for (const auto& [name, value] : environment()) {
    // The test process takes only the runtime directory, the bus and the session type; its own
    // HOME and DISPLAY stay as they are.
    if (name == "XDG_RUNTIME_DIR" || name == "DBUS_SESSION_BUS_ADDRESS" || name == "XDG_SESSION_TYPE")
      env.set(name, value);
  }
  GError* error = nullptr;
  // GLib shares one session bus connection per process and looks up the address when it first
  // connects, so the variables above must be set before this call. Holding the reference keeps
  // that shared connection alive for later callers. On failure sharedBus_ is empty and the error
  // is dropped.
  sharedBus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  g_clear_error(&error);
  // By default GLib ends the process when a connection from g_bus_get_sync is closed by the other
  // end, so stopping the private bus would take the test program with it.
  if (sharedBus_) g_dbus_connection_set_exit_on_close(sharedBus_.get(), FALSE);
}

bool WaylandDesktop::startClient(ChildProcess& child, const std::vector<std::string>& argv) const {
  return child.start(argv, environment());
}

std::string WaylandDesktop::compositorLog() const {
  std::string out;
  for (const auto& l : mutter_.lines()) out += l + "\n";
  return out;
}

void WaylandDesktop::endHelpers() {
  // Services the bus started by itself carry its address in their
  // environment; the ones started here end with their ChildProcess.
  if (busAddress_.empty()) return;
  const std::string needle = "DBUS_SESSION_BUS_ADDRESS=" + busAddress_;
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Keeps only entries that are wholly a positive number: "self" parses as 0, and trailing text
    // leaves *end non-zero. This process is left out as well.
    if (pid <= 0 || *end || pid == getpid()) continue;
    if (pid == bus_.pid() || pid == systemBus_.pid() || pid == pipewire_.pid() || pid == wireplumber_.pid() ||
        pid == mutter_.pid())
      continue;
    // A process that has gone or whose environment may not be read gives an empty string and so
    // never matches.
    const std::string environ = fileText("/proc/" + std::string(e->d_name) + "/environ");
    std::size_t at = 0;
    bool ours = false;
    while (!ours && (at = environ.find(needle, at)) != std::string::npos) {
      const std::size_t after = at + needle.size();
      // The file is a run of NUL-separated NAME=value entries, so a match counts only when it
      // fills a whole entry. If the address ends in /run/bus, an entry ending in /run/bus2 is
      // passed over and the search goes on behind it.
      ours = (at == 0 || environ[at - 1] == '\0') && (after == environ.size() || environ[after] == '\0');
      at = after;
    }
    // Only a signal: nothing here waits for the process to exit.
    if (ours) kill(static_cast<pid_t>(pid), SIGTERM);
  }
  closedir(proc);
}

WaylandDesktop::~WaylandDesktop() {
  // The compositor first (its clients lose their display), the bus last.
  if (mutter_.running()) mutter_.stop(SIGTERM, 10s);
  if (wireplumber_.running()) wireplumber_.stop(SIGTERM, 5s);
  if (pipewire_.running()) pipewire_.stop(SIGTERM, 5s);
  endHelpers();
  if (bus_.running()) bus_.stop(SIGTERM, 5s);
  if (systemBus_.running()) systemBus_.stop(SIGTERM, 5s);
}

}  // namespace vx::test
