// SPDX-License-Identifier: GPL-3.0-or-later
// bench_file_transfer: a file download over the "files" data channel of a
// real session whose host and client run in two processes (this program
// starts a vexel-server on loopback and the test host program,
// test_host_peer, capturing a 1280 x 720 monitor), next to its floors measured in the same run:
//   - a local copy of the same file (cp, same disk);
//   - a raw data channel between two processes: two bare webrtcbins, one
//     ordered channel, 64 KiB messages, no framing, no cipher, no main loop
//     on the receiving path (raw_data_channel.h).
// Then the session's transfer, once with a still screen (the host's capture
// runs but has nothing to encode) and once with the captured 1280 x 720
// monitor busy (six random rectangles every 33 ms), reporting for each:
// throughput and its ratio to each floor; the video's capture-to-decoded
// latency (a probe square changes colour every 250 ms; the time until the
// client's renderer holds a frame showing it); the control channel's input
// latency (a pointer move every 20 ms, from the client's mouseMove to the
// host's input channel, across the processes on the shared monotonic
// clock, as the host prints it); each process's CPU and the load average.
// Usage (on an X server of at least 1280 x 720, DISPLAY set):
//   bench_file_transfer [--size-mib=1024] [--modes=still,video] [--idle-seconds=5]
//                       [--input=on|off] [--no-raw]
// --modes=floors measures the floors alone. The session paces file data
// while input is in use: --input=off sends no pointer moves during the
// transfers, so they run unpaced (the input figures are then empty).
#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/session/session_engine.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "base/scheduler.h"
#include "base/timer.h"
#include "bench/args.h"
#include "bench/measures.h"
#include "bench/raw_data_channel.h"
#include "bench/stdin_lines.h"
#include "tests/support/child_process.h"
#include "tests/support/loop.h"
#include "tests/support/peer_tool.h"
#include "tests/support/random_file.h"
#include "tests/support/server_process.h"
#include "tests/support/session_client.h"
#include "tests/support/temp_dir.h"
// Last: Xlib's macros.
#include "bench/screen_probe.h"

namespace {

using namespace std::chrono_literals;
using namespace vx;
using bench::flag;
using bench::loadAverage;
using bench::option;
using bench::percentile;
using bench::processCpuSeconds;
using bench::selfCpuSeconds;
constexpr std::uint64_t kMiB = 1048576;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr const char* kPassword = "Hq4Zt7mW";

std::int64_t nowUs() { return g_get_monotonic_time(); }

double copySeconds(const std::string& src, const std::string& dst) {
  const gchar* argv[] = {"cp", src.c_str(), dst.c_str(), nullptr};
  const std::int64_t t0 = nowUs();
  gint status = -1;
  const gboolean ok = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                   nullptr, nullptr, &status, nullptr);
  const double s = (nowUs() - t0) / 1e6;
  std::remove(dst.c_str());
  return ok && g_spawn_check_wait_status(status, nullptr) ? s : -1;
}

// Client pointer moves, each with a distinct x, matched to the host's
// "input <x> <µs>" lines.
class InputProbe {
 public:
  InputProbe(SessionEngine& client, test::ChildProcess& host) : client_(client), host_(host) {}
  void send() {
    const std::uint64_t n = next_++;
    const double x = 0.1 + 0.8 * ((n % 100000) / 100000.0) + 1e-9 * static_cast<double>(n % 1000);
    char key[32];
    std::snprintf(key, sizeof key, "%.9f", x);
    sent_[key] = nowMonotonicMicros();
    client_.mouseMove(x, 0.5);
  }
  // Milliseconds from send to the host's input channel for every move that
  // reached it since the last call (coalesced moves do not).
  std::vector<double> take() {
    std::vector<double> out;
    const auto& lines = host_.lines();
    for (; seen_ < lines.size(); ++seen_) {
      const std::string& l = lines[seen_];
      if (l.rfind("input ", 0) != 0) continue;
      const auto space = l.find(' ', 6);
      auto s = sent_.find(l.substr(6, space - 6));
      if (s == sent_.end()) continue;
      const long long at = std::stoll(l.substr(space + 1));
      if (at >= s->second) out.push_back((at - s->second) / 1000.0);
    }
    sent_.clear();
    return out;
  }

 private:
  SessionEngine& client_;
  test::ChildProcess& host_;
  std::uint64_t next_ = 1;
  std::size_t seen_ = 0;
  std::map<std::string, std::int64_t> sent_;
};

struct Phase {
  std::vector<double> video, input;
  double seconds = 0, clientCpu = 0, hostCpu = 0;
  std::string load;
};

void printPhase(const char* name, const Phase& p) {
  std::printf(
      "%-22s video p50 %6.1f p95 %6.1f max %6.1f ms (n=%zu)  input p50 %5.2f p95 %6.2f ms (n=%zu)"
      "  cpu client %3.0f %% host %3.0f %%  load %s\n",
      name, percentile(p.video, 0.5), percentile(p.video, 0.95),
      p.video.empty() ? 0 : *std::max_element(p.video.begin(), p.video.end()), p.video.size(), percentile(p.input, 0.5),
      percentile(p.input, 0.95), p.input.size(), p.clientCpu, p.hostCpu, p.load.c_str());
  std::fflush(stdout);
}

// Copies the child's new lines to the peer (descriptions and candidates).
void relayLines(test::ChildProcess& child, std::size_t& seen, bench::RawDataChannelPeer& peer) {
  for (; seen < child.lines().size(); ++seen) peer.handleLine(child.lines()[seen]);
}

// The raw data channel floor: MiB/s, or 0 when it could not run.
double rawChannelMibps(const std::string& self, std::uint64_t size) {
  test::ChildProcess child;
  child.pipeInput = true;
  if (!child.start({self, "--role=raw-send"})) return 0;
  bench::RawDataChannelPeer peer(true, [&child](const std::string& line) { child.writeLine(line); });
  std::size_t seen = 0;
  if (!test::runLoopUntil(
          [&] {
            relayLines(child, seen, peer);
            return peer.open();
          },
          30s)) {
    for (const auto& l : child.lines()) std::fprintf(stderr, "raw sender: %s\n", l.c_str());
    return 0;
  }
  const std::int64_t t0 = nowUs();
  child.writeLine("go " + std::to_string(size));
  test::runLoopUntil([&] { return peer.receivedBytes() >= size; }, 30min);
  const double s = (nowUs() - t0) / 1e6;
  child.stop();
  return peer.receivedBytes() >= size ? size / double(kMiB) / s : 0;
}

int runRawSender() {
  bench::RawDataChannelPeer peer(false, [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  std::uint64_t pending = 0;
  bench::StdinLines orders([&](const std::string& text) {
    if (text.rfind("go ", 0) == 0) {
      pending = std::stoull(text.substr(3));
    } else {
      peer.handleLine(text);
    }
  });
  test::runLoopUntil([&] { return pending > 0 && peer.open(); }, 60s);
  bool sent = false;
  peer.send(pending, [&sent] { sent = true; });
  test::runLoopUntil([&] { return sent; }, 30min);
  std::printf("sent\n");
  std::fflush(stdout);
  test::runUntilTerminated();
  return 0;
}

int runBench(int argc, char** argv) {
  const std::uint64_t sizeMiB = std::stoull(option(argc, argv, "size-mib", "1024"));
  const int idleSeconds = std::stoi(option(argc, argv, "idle-seconds", "5"));
  const std::string modes = option(argc, argv, "modes", "still,video");
  const bool inputOn = option(argc, argv, "input", "on") == "on";
  const std::uint64_t size = sizeMiB * kMiB;
  gchar* selfPath = g_file_read_link("/proc/self/exe", nullptr);
  const std::string self = selfPath;
  g_free(selfPath);

  test::TempDir dir;
  const std::string source = dir.file("payload.bin");
  const std::string downloads = dir.file("downloads");
  g_mkdir_with_parents(downloads.c_str(), 0700);
  test::writeRandomFile(source, size);
  std::printf("file of %llu MiB, load average %s (1 / 5 min), %ld cores\n", static_cast<unsigned long long>(sizeMiB),
              loadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));

  // The floors first, while no session runs.
  const double copyS = copySeconds(source, dir.file("copy.bin"));
  const double copyMibps = copyS > 0 ? sizeMiB / copyS : 0;
  std::printf("%-34s %7.1f MiB/s  load %s\n", "floor: local copy (cp)", copyMibps, loadAverage().c_str());
  double rawMibps = 0;
  if (!flag(argc, argv, "no-raw")) {
    rawMibps = rawChannelMibps(self, size);
    std::printf("%-34s %7.1f MiB/s  load %s\n", "floor: raw data channel, 2 procs", rawMibps, loadAverage().c_str());
  }
  std::fflush(stdout);
  if (modes == "floors") return 0;

  test::ServerProcess server;
  if (!server.start({"--db=" + dir.file("vexel.db"), "--listen=127.0.0.1:0"})) throw std::runtime_error("no server");
  test::ChildProcess host;
  std::vector<std::string> hostArgv{std::string(VX_BUILD_DIR) + "/tests/test_host_peer",
                                    "--server=" + server.signalingUrl(), std::string("--password=") + kPassword,
                                    "--print-input",
                                    "--screen=" + std::to_string(kWidth) + "x" + std::to_string(kHeight)};
  if (!host.start(hostArgv)) throw std::runtime_error("the host did not start");
  auto idLine = host.waitForLine("id ", 20s);
  if (!idLine) throw std::runtime_error("the host never registered");

  test::SessionClient client(server.signalingUrl(), downloads);
  auto engine = client.engine;
  const std::int64_t c0 = nowUs();
  spawn(engine->startAsClient("session", idLine->substr(3), kPassword, {SessionRight::control, SessionRight::files}),
        "client: ");
  if (!test::runLoopUntil([&] { return engine->phase() == SessionPhase::connected || isFinal(engine->phase()); },
                          60s) ||
      engine->phase() != SessionPhase::connected)
    throw std::runtime_error("the session did not connect");
  if (!test::runLoopUntil(
          [&] {
            auto& r = engine->screenRenderer();
            if (!r || !engine->files()) return false;
            auto f = r->currentFrame();
            return f && f->width == kWidth;
          },
          30s))
    throw std::runtime_error("no 1280x720 video or no file service on the client");
  std::printf("connected, first frame in %lld ms\n", static_cast<long long>((nowUs() - c0) / 1000));

  bench::ScreenProbe screen(1000, 500, 150, 100);
  InputProbe input(*engine, host);
  auto rendered = engine->screenRenderer()->observe([&] {
    if (auto f = engine->screenRenderer()->currentFrame()) screen.check(f->pixels->data(), f->stride, f->width);
  });
  bool busy = false;
  auto drawing = Timer::periodic(33ms, [&] {
    if (busy) screen.busy();
  });
  auto probing = Timer::periodic(250ms, [&] {
    if (busy) screen.probe();
  });
  bool moving = true;
  auto moves = Timer::periodic(20ms, [&] {
    if (moving) input.send();
  });

  auto runPhase = [&](const std::function<bool()>& until, std::chrono::milliseconds limit) {
    Phase p;
    test::runLoopFor(300ms);  // let the screen's new state settle
    screen.take();
    input.take();
    const double cpu0 = selfCpuSeconds(), host0 = processCpuSeconds(host.pid());
    const std::int64_t t0 = nowUs();
    test::runLoopUntil(until, limit);
    p.seconds = (nowUs() - t0) / 1e6;
    p.clientCpu = (selfCpuSeconds() - cpu0) / p.seconds * 100.0;
    p.hostCpu = (processCpuSeconds(host.pid()) - host0) / p.seconds * 100.0;
    p.video = screen.take();
    p.input = input.take();
    p.load = loadAverage();
    return p;
  };

  busy = true;
  const std::int64_t idleEnd = nowUs() + idleSeconds * 1000000LL + 300000;
  printPhase("video only, no files",
             runPhase([&] { return nowUs() >= idleEnd; }, std::chrono::seconds(idleSeconds + 5)));

  for (const std::string mode : {"still", "video"}) {
    if (modes.find(mode) == std::string::npos) continue;
    busy = mode == "video";
    moving = inputOn;
    auto starting = engine->files()->download(source, size);
    const FileTransfer started = test::await(starting, 20s);
    auto transfer = [&]() -> std::optional<FileTransfer> {
      for (const auto& t : engine->files()->transfers())
        if (t.xfer == started.xfer) return t;
      return std::nullopt;
    };
    Phase during = runPhase(
        [&] {
          auto t = transfer();
          return t && t->status != TransferStatus::running && t->status != TransferStatus::pending;
        },
        60min);
    const auto end = transfer();
    if (!end || end->status != TransferStatus::done)
      throw std::runtime_error("the transfer did not finish: " + std::string(end ? toName(end->status) : "?"));
    const double mibps = sizeMiB / during.seconds;
    std::printf("%-34s %7.1f MiB/s (%.1f s)  ratio to raw channel %.2f, to local copy %.3f\n",
                mode == "video" ? "session transfer, 720p video busy" : "session transfer, still screen", mibps,
                during.seconds, rawMibps > 0 ? mibps / rawMibps : 0, copyMibps > 0 ? mibps / copyMibps : 0);
    printPhase(mode == "video" ? "  during (video busy)" : "  during (still)", during);
    std::remove((downloads + "/payload.bin").c_str());
  }
  busy = false;
  auto ending = engine->end("ended_by_client");
  test::await(ending, 20s);
  host.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  const std::string role = option(argc, argv, "role");
  try {
    if (role == "raw-send") return runRawSender();
    return runBench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_file_transfer: %s\n", e.what());
    return 1;
  }
}
