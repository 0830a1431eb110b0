// SPDX-License-Identifier: GPL-3.0-or-later
// bench_wayland_video: the screen video of a GNOME Wayland host. It starts a
// Wayland desktop of its own (private bus, PipeWire, WirePlumber, headless
// mutter with software rendering; tests/support/wayland_desktop.h), a
// vexel-server on loopback, and a host and a client session engine in this
// process: the host captures through mutter's screen cast and pipewiresrc.
// The test window (tests/tools/wayland_window --probe) keeps the screen
// busy (a bar moving on every frame) and turns a probe square red or blue
// every 250 ms, printing when it painted it; latency is the time from that
// painting until the client's renderer holds a frame showing the new colour
// on the main loop. Prints the median and p95 latency, the frames the client
// showed per second, the CPU of mutter and of this process (host and client
// engines together) and the load average.
// Usage: bench_wayland_video [--seconds=10] [--size=1920x1080]
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bench/measures.h"
#include "tests/support/child_process.h"
#include "tests/support/loop.h"
#include "tests/support/real_session_pair.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wayland_desktop.h"

namespace {

using namespace std::chrono_literals;
using namespace vx;

struct Detection {
  bool red;
  std::int64_t at;
};

// The probe square's colour in the client's frame: 1 red, 2 blue, 0 other.
int probeColour(SessionEngine& client) {
  auto& r = client.screenRenderer();
  auto f = r ? r->currentFrame() : std::nullopt;
  if (!f || !f->pixels || f->width < 200 || f->height < 200) return 0;
  const std::uint8_t* p = f->pixels->data() + static_cast<std::size_t>(f->stride) * 100 + 100 * 4;
  if (p[2] > 180 && p[1] < 80 && p[0] < 80) return 1;
  if (p[0] > 180 && p[1] < 80 && p[2] < 80) return 2;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  std::string size = "1920x1080";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atoi(argv[i] + 10);
    if (std::strncmp(argv[i], "--size=", 7) == 0) size = argv[i] + 7;
  }
  test::WaylandDesktop desktop;
  if (auto started = desktop.start({size}); !started) {
    std::cerr << "bench_wayland_video: " << started.message() << std::endl;
    return 1;
  }
  test::ScopedEnv env;
  desktop.adopt(env);

  test::ChildProcess window;
  if (!desktop.startClient(window, {std::string(VX_BUILD_DIR) + "/tests/test_wayland_window", "--probe"}) ||
      !window.waitForLine("ready", 30s)) {
    std::cerr << "bench_wayland_video: the probe window did not start" << std::endl;
    return 1;
  }
  int status = 0;
  {
    test::RealSessionPair pair;
    if (!pair.start() || !pair.connect()) {
      pair.printLog();
      return 1;
    }
    SessionEngine& client = *pair.client->engine;
    if (!test::runLoopUntil([&] { return probeColour(client) != 0; }, 30s)) {
      std::cerr << "bench_wayland_video: the probe square never showed on the client" << std::endl;
      pair.printLog();
      status = 1;
    } else {
      std::vector<Detection> seen;
      int last = probeColour(client);
      const std::uint64_t frames0 = client.screenRenderer()->framesRendered();
      const double mutter0 = bench::processCpuSeconds(desktop.compositorPid());
      const double self0 = bench::selfCpuSeconds();
      const std::int64_t start = g_get_monotonic_time();
      const std::int64_t end = start + std::int64_t{seconds} * 1'000'000;
      test::runLoopUntil(
          [&] {
            const int c = probeColour(client);
            if (c != 0 && c != last) {
              seen.push_back(Detection{c == 1, g_get_monotonic_time()});
              last = c;
            }
            return g_get_monotonic_time() >= end;
          },
          std::chrono::seconds(seconds + 5));
      const double elapsed = (g_get_monotonic_time() - start) / 1e6;
      const double fps = (client.screenRenderer()->framesRendered() - frames0) / elapsed;
      const double mutterCpu = (bench::processCpuSeconds(desktop.compositorPid()) - mutter0) / elapsed * 100;
      const double selfCpu = (bench::selfCpuSeconds() - self0) / elapsed * 100;
      test::runLoopFor(300ms);  // the window's last lines
      // Each detection against the latest painting of its colour before it.
      std::vector<double> latencies;
      for (const Detection& d : seen) {
        std::int64_t painted = 0;
        for (const auto& line : window.lines()) {
          char colour[8] = {};
          long long at = 0;
          if (std::sscanf(line.c_str(), "probe %7s %lld", colour, &at) != 2) continue;
          if ((std::string(colour) == "red") == d.red && at <= d.at) painted = at;
        }
        if (painted > 0 && d.at - painted < 2'000'000) latencies.push_back((d.at - painted) / 1000.0);
      }
      std::printf(
          "wayland host %s: drawn-to-decoded median %.1f ms, p95 %.1f ms (%zu changes), %.1f frames/s shown, "
          "mutter %.0f %%, host+client %.0f %% of one core, load %s\n",
          size.c_str(), bench::percentile(latencies, 0.5), bench::percentile(latencies, 0.95), latencies.size(), fps,
          mutterCpu, selfCpu, bench::loadAverage().c_str());
    }
  }
  return status;
}
