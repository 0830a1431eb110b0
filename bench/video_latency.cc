// SPDX-License-Identifier: GPL-3.0-or-later
// bench_video_latency: the screen video of a real session whose host and
// client run in two processes (this program starts a vexel-server on
// loopback and the test host program, test_host_peer, capturing the whole
// 1920 x 1080 screen; the client's session engine runs here). The screen is
// kept busy (six random rectangles every 33 ms) and a probe square changes
// colour every 250 ms; latency is the time from the drawing (after XSync)
// until the client's renderer holds a frame showing it on the main loop. It
// measures the default mode (1080p, 30 frames per second) and then "Smooth"
// as a supporter picks it during the session (60 frames per second, scaled
// down to 1280 x 720). In the same run, the floor of each mode: the plain
// pipeline in two processes, gst-launch-1.0 capturing and encoding with the
// same settings and sending RTP over UDP on loopback to a receiving pipeline
// here that decodes, converts to BGRx and is checked on its streaming thread.
// Each line prints the median, p95, frames shown per second, the ratio and
// the difference to the floor, each process's CPU and the load average.
// Usage (DISPLAY set, an X screen of 1920 x 1080):
//   bench_video_latency [--seconds=10] [--no-session] [--no-floor]
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/scheduler.h"
#include "base/timer.h"
#include "bench/measures.h"
#include "tests/support/child_process.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/session_client.h"
#include "tests/support/temp_dir.h"
// Last: Xlib's macros.
#include "bench/screen_probe.h"

namespace {

using namespace std::chrono_literals;
using namespace vx;
using bench::percentile;
using bench::processCpuSeconds;
using bench::ScreenProbe;
using bench::selfCpuSeconds;
constexpr const char* kPassword = "Hq4Zt7mW";

std::int64_t nowUs() { return g_get_monotonic_time(); }

struct Mode {
  const char* name;
  int fps;
  int width, height;  // encoded size
  int kbps;
};
constexpr Mode kModes[] = {{"1080p30 (Balanced)", 30, 1920, 1080, 12000}, {"720p60 (Smooth)", 60, 1280, 720, 8000}};

struct Run {
  std::vector<double> latency;
  double fps = 0, cpuHere = 0, cpuThere = 0;
  std::string load;
};

// Busy screen and probes for `seconds`; frames() counts frames shown.
Run measure(ScreenProbe& screen, int seconds, const std::function<std::uint64_t()>& frames, int otherPid) {
  Run r;
  auto busy = Timer::periodic(33ms, [&] { screen.busy(); });
  test::runLoopFor(1000ms);  // settle
  auto probe = Timer::periodic(250ms, [&] { screen.probe(); });
  screen.take();
  const double cpu0 = selfCpuSeconds(), other0 = processCpuSeconds(otherPid);
  const std::uint64_t f0 = frames();
  const std::int64_t t0 = nowUs();
  test::runLoopFor(std::chrono::seconds(seconds));
  const double elapsed = (nowUs() - t0) / 1e6;
  r.fps = (frames() - f0) / elapsed;
  r.cpuHere = (selfCpuSeconds() - cpu0) / elapsed * 100.0;
  r.cpuThere = (processCpuSeconds(otherPid) - other0) / elapsed * 100.0;
  r.latency = screen.take();
  r.load = bench::loadAverage();
  return r;
}

void print(const std::string& what, const Run& r, const Run* floor) {
  std::printf("%-34s p50 %6.1f p95 %6.1f ms (n=%zu)  %5.1f frames/s  cpu client %3.0f %% host %3.0f %%  load %s\n",
              what.c_str(), percentile(r.latency, 0.5), percentile(r.latency, 0.95), r.latency.size(), r.fps, r.cpuHere,
              r.cpuThere, r.load.c_str());
  if (floor && !floor->latency.empty() && !r.latency.empty()) {
    const double f = percentile(floor->latency, 0.5), m = percentile(r.latency, 0.5);
    std::printf("%-34s ratio to the floor %.2f, %+.1f ms over it\n", "", m / f, m - f);
  }
  std::fflush(stdout);
}

// The session: both modes, the host in its own process.
std::vector<Run> runSession(ScreenProbe& screen, int seconds) {
  test::TempDir dir;
  test::ServerProcess server;
  if (!server.start({"--db=" + dir.file("vexel.db"), "--listen=127.0.0.1:0"})) throw std::runtime_error("no server");
  test::ChildProcess host;
  if (!host.start({std::string(VX_BUILD_DIR) + "/tests/test_host_peer", "--server=" + server.signalingUrl(),
                   std::string("--password=") + kPassword, "--screen=1920x1080"}))
    throw std::runtime_error("the host did not start");
  auto idLine = host.waitForLine("id ", 20s);
  if (!idLine) throw std::runtime_error("the host never registered");
  test::SessionClient client(server.signalingUrl(), dir.path());
  auto engine = client.engine;
  spawn(engine->startAsClient("session", idLine->substr(3), kPassword, {SessionRight::control}), "client: ");
  auto framesOf = [&](int width) {
    return test::runLoopUntil(
        [&] {
          auto& r = engine->screenRenderer();
          auto f = r ? r->currentFrame() : std::nullopt;
          return f && f->width == width;
        },
        30s);
  };
  if (!framesOf(1920)) throw std::runtime_error("no 1920x1080 video on the client");
  auto& renderer = engine->screenRenderer();
  auto shown = renderer->observe([&] {
    if (auto f = renderer->currentFrame()) screen.check(f->pixels->data(), f->stride, f->width);
  });
  std::vector<Run> runs;
  runs.push_back(measure(screen, seconds, [&] { return renderer->framesRendered(); }, host.pid()));
  engine->setQuality(QualityMode::fluid);
  if (!framesOf(1280)) throw std::runtime_error("Smooth never reached the client");
  test::runLoopFor(1000ms);
  runs.push_back(measure(screen, seconds, [&] { return renderer->framesRendered(); }, host.pid()));
  auto ending = engine->end("ended_by_client");
  test::await(ending, 20s);
  host.stop();
  return runs;
}

// The plain pipeline of a mode in two processes.
Run runFloor(ScreenProbe& screen, const Mode& m, int seconds) {
  const int port = 20000 + static_cast<int>(getpid() % 20000);
  const std::string fps = std::to_string(m.fps);
  const std::string send =
      "ximagesrc use-damage=false show-pointer=false ! video/x-raw,framerate=" + fps +
      "/1 ! queue leaky=downstream max-size-buffers=2 ! videoconvertscale ! video/x-raw,format=I420,width=" +
      std::to_string(m.width) + ",height=" + std::to_string(m.height) +
      " ! x264enc tune=zerolatency speed-preset=ultrafast bitrate=" + std::to_string(m.kbps) +
      " key-int-max=" + std::to_string(2 * m.fps) +
      " ! rtph264pay config-interval=-1 pt=96 ! udpsink host=127.0.0.1 port=" + std::to_string(port) + " sync=false";
  const std::string receive = "udpsrc port=" + std::to_string(port) +
                              " buffer-size=4194304 caps=application/x-rtp,media=video,clock-rate=90000,"
                              "encoding-name=H264,payload=96 ! rtph264depay ! h264parse ! avdec_h264 ! videoconvert ! "
                              "video/x-raw,format=BGRx ! appsink name=sink sync=false max-buffers=1 drop=true";
  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(receive.c_str(), &err);
  if (!pipeline) throw std::runtime_error(err ? err->message : "parse");
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  static std::atomic<std::uint64_t> frames{0};
  frames = 0;
  bench::probeAppSink(sink, screen, frames);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  test::ChildProcess sender;
  std::vector<std::string> argv{"gst-launch-1.0", "-q"};
  std::istringstream words(send);
  for (std::string w; words >> w;) argv.push_back(w);
  if (!sender.start(argv)) throw std::runtime_error("gst-launch-1.0 did not start");
  test::runLoopUntil([] { return frames.load() > 0; }, 15s);
  Run r = measure(screen, seconds, [] { return frames.load(); }, sender.pid());
  sender.stop();
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  int seconds = 10;
  bool session = true, floors = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atoi(argv[i] + 10);
    session &= std::strcmp(argv[i], "--no-session") != 0;
    floors &= std::strcmp(argv[i], "--no-floor") != 0;
  }
  try {
    ScreenProbe screen(1500, 800, 300, 200);
    std::printf("load average %s (1 / 5 min), %ld cores\n", bench::loadAverage().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<Run> floorRuns;
    if (floors)
      for (const Mode& m : kModes) {
        floorRuns.push_back(runFloor(screen, m, seconds));
        print(std::string("floor ") + m.name, floorRuns.back(), nullptr);
      }
    if (session) {
      const auto runs = runSession(screen, seconds);
      for (std::size_t i = 0; i < runs.size(); ++i)
        print(std::string("session ") + kModes[i].name, runs[i], i < floorRuns.size() ? &floorRuns[i] : nullptr);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_video_latency: %s\n", e.what());
    return 1;
  }
  return 0;
}
