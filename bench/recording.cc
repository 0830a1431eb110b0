// SPDX-License-Identifier: GPL-3.0-or-later
// bench_recording: what recording a session costs the client. Two peer
// connections of the GStreamer stack in one process, on the X server named
// by $DISPLAY, stream the busy screen (rectangles of changing colours drawn
// with Xlib) at 1920x1080, 30 frames per second, 12 Mbit/s; the same session
// is measured in alternating periods without and with the client recording
// the received H.264 to an MP4 file (no re-encoding). It reports the process
// CPU per period, the recording's own threads, and the bytes written a
// second. Usage:
//   bench_recording [--seconds=10] [--rounds=2] [--dir=/tmp]
#include <gst/gst.h>

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "base/timer.h"
#include "bench/measures.h"
#include "tests/support/loop.h"
#include "tests/support/webrtc_loopback_pair.h"
// Last: Xlib's macros.
#include "bench/screen_probe.h"

namespace {

using namespace std::chrono_literals;
using namespace vx::webrtc;

// CPU ticks of the threads whose name starts with one of the recording
// pipeline (its source thread, on which the parser, the muxer and the file
// sink run).
double recordingThreadSeconds() {
  double ticks = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    const auto open = s.find('('), close = s.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = s.substr(open + 1, close - open - 1);
    if (name.rfind("vexel-rec", 0) != 0) continue;
    std::istringstream rest(s.substr(close + 2));
    std::vector<std::string> fields((std::istream_iterator<std::string>(rest)), {});
    if (fields.size() >= 13) ticks += std::stol(fields[11]) + std::stol(fields[12]);
  }
  closedir(d);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  int rounds = 2;
  std::string dir = "/tmp";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atoi(argv[i] + 10);
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::atoi(argv[i] + 9);
    if (std::strncmp(argv[i], "--dir=", 6) == 0) dir = argv[i] + 6;
  }
  gst_init(&argc, &argv);
  try {
    vx::bench::ScreenProbe screen(1500, 800, 300, 200);
    gst::GstWebRtcStack stack;
    vx::test::WebRtcLoopbackPair pair(stack);
    DisplayMediaOptions full;
    full.frameRate = 30;
    pair.negotiate(full);
    if (!pair.waitConnected()) throw std::runtime_error("not connected");
    vx::test::await(pair.hostSender->setParameters(RtpParameters{{RtpEncoding{12000000, 2000000, 30.0, 1.0}}}));
    if (!vx::test::runLoopUntil([&] { return !pair.clientTracks.empty() && pair.renderer->framesRendered() > 0; }, 30s))
      throw std::runtime_error("no video received");
    auto busy = vx::Timer::periodic(33ms, [&] { screen.busy(); });
    vx::test::runLoopFor(2000ms);  // settle
    std::printf("load average %s\n", vx::bench::loadAverage().c_str());
    for (int round = 0; round < rounds; ++round) {
      for (bool recording : {false, true}) {
        const std::string path = dir + "/vexel-bench-" + std::to_string(round) + ".mp4";
        std::shared_ptr<MediaRecorder> recorder;
        if (recording) {
          recorder = stack.createRecorder(pair.clientTracks.front().streams.front());
          if (!recorder) throw std::runtime_error("the stack cannot record this video");
          recorder->start(path);
          vx::test::runLoopFor(1000ms);  // the first key frame and the file's start
        }
        const double cpu0 = vx::bench::selfCpuSeconds();
        const double rec0 = recordingThreadSeconds();
        const std::uintmax_t bytes0 = recording ? std::filesystem::file_size(path) : 0;
        const std::int64_t t0 = g_get_monotonic_time();
        vx::test::runLoopFor(std::chrono::seconds(seconds));
        const double wall = (g_get_monotonic_time() - t0) / 1e6;
        const double cpu = (vx::bench::selfCpuSeconds() - cpu0) / wall * 100;
        // A recorder stopped before this period took its thread's ticks with it.
        const double rec = std::max(0.0, (recordingThreadSeconds() - rec0) / wall * 100);
        const double rate = recording ? (std::filesystem::file_size(path) - bytes0) / wall / 1e6 : 0;
        if (recorder) {
          vx::test::await(recorder->stop(), 20s);
          std::filesystem::remove(path);
        }
        std::printf("round %d %-13s process cpu %5.1f %%  recording threads %4.1f %%  disk %5.2f MB/s\n", round + 1,
                    recording ? "recording" : "not recording", cpu, rec, rate);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_recording: %s\n", e.what());
    return 1;
  }
  return 0;
}
