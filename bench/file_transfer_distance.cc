// SPDX-License-Identifier: GPL-3.0-or-later
// bench_file_transfer_distance: throughput across a shaped link between
// network namespaces (tests/support/shaped_link.h: a vde hub and a
// wirefilter, no loss unless asked, no bandwidth limit), at each round trip
// asked for, all in one run and in the same direction (far side to near
// side, as a download from a host):
//   - TCP: curl in this namespace fetching a file from python3's http.server
//     on the far side;
//   - raw data channels: N bare webrtcbins on each side (N peer connections,
//     so N SCTP associations), one ordered channel each, 64 KiB messages,
//     every one sending as fast as its window lets it (raw_data_channel.h);
//     the far side is this program again (--role=raw-far);
//   - the files service: a real session (tests/support/distant_session.h),
//     the host at the far end, the client here downloading a file.
// Each figure is the bytes received in a window of --seconds after a
// warm-up of --warmup seconds, in MiB/s. Needs root, vde_switch, wirefilter,
// python3 and curl, and an X server for the session's host (DISPLAY).
//   bench_file_transfer_distance [--rtts=0,50,150] [--loss=0] [--channels=1,2,4,8]
//                                [--seconds=15] [--warmup=3] [--no-files]
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/services/session/session_engine.h"
#include "bench/args.h"
#include "bench/measures.h"
#include "bench/raw_data_channel.h"
#include "bench/stdin_lines.h"
#include "tests/support/child_process.h"
#include "tests/support/distant_session.h"
#include "tests/support/loop.h"
#include "tests/support/peer_tool.h"
#include "tests/support/shaped_link.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using namespace vx;
using bench::flag;
using bench::loadAverage;
using bench::option;
using bench::RawDataChannelPeer;
constexpr double kMiB = 1048576.0;
// A sparse file of 4 GiB: the largest the files service sends; read back as
// zeros at once, so the disk is never what is measured.
constexpr std::uint64_t kSourceSize = 4ull * 1024 * 1024 * 1024;

std::vector<int> numbers(const std::string& list) {
  std::vector<int> out;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(std::stoi(item));
  return out;
}

struct Window {
  int warmupS = 3, seconds = 15;
};

// A window's throughput and the CPU both sides spent meanwhile (percent of
// one core; the near side is this whole program).
struct Figure {
  double mibps = 0, nearCpu = 0, farCpu = 0;
};

// Runs the loop through the warm-up, then through the window or until
// going() turns false: what received() grew by meanwhile, and the CPU of this
// program and of farPid.
Figure measure(
    const Window& w, int farPid, const std::function<std::uint64_t()>& received,
    const std::function<bool()>& going = [] { return true; }) {
  test::runLoopFor(std::chrono::seconds(w.warmupS));
  const std::uint64_t before = received();
  const double near0 = bench::selfCpuSeconds(), far0 = bench::processCpuSeconds(farPid);
  const std::int64_t t0 = g_get_monotonic_time();
  const std::int64_t end = t0 + w.seconds * 1000000LL;
  test::runLoopUntil([&] { return g_get_monotonic_time() >= end || !going(); }, std::chrono::seconds(w.seconds + 5));
  const double s = (g_get_monotonic_time() - t0) / 1e6;
  return {(received() - before) / kMiB / s, (bench::selfCpuSeconds() - near0) / s * 100,
          (bench::processCpuSeconds(farPid) - far0) / s * 100};
}

// TCP: http.server on the far side, curl here for warm-up plus window.
double tcpMibps(const test::ShapedLink& link, const std::string& dir, const Window& w) {
  test::ChildProcess server;
  std::vector<std::string> argv = link.farExec();
  argv.insert(argv.end(), {"python3", "-m", "http.server", "8765", "--bind", link.farIp(), "--directory", dir});
  if (!server.start(argv)) throw std::runtime_error("python3 -m http.server did not start");
  // Ready once it accepts a connection.
  const std::string url = "http://" + link.farIp() + ":8765/source.bin";
  for (int i = 0; i < 50; ++i) {
    gint status = -1;
    const std::string probe = "curl -s -o /dev/null --max-time 2 -r 0-0 " + url;
    if (g_spawn_command_line_sync(probe.c_str(), nullptr, nullptr, &status, nullptr) &&
        g_spawn_check_wait_status(status, nullptr))
      break;
    test::runLoopFor(200ms);
  }
  // Two runs: the first for the warm-up's length (discarded), so that the
  // figure of the second is the whole transfer including its slow start,
  // as a download of that length would see it.
  auto fetch = [&](int seconds) {
    gchar* out = nullptr;
    const std::string command =
        "curl -s -o /dev/null --max-time " + std::to_string(seconds) + " -w '%{size_download} %{time_total}' " + url;
    g_spawn_command_line_sync(command.c_str(), &out, nullptr, nullptr, nullptr);
    double bytes = 0, s = 1;
    std::istringstream(out ? out : "") >> bytes >> s;
    g_free(out);
    return bytes / kMiB / s;
  };
  fetch(w.warmupS);
  const double mibps = fetch(w.seconds);
  server.stop();
  return mibps;
}

// N raw associations: the far side's N peers send, this side's receive.
Figure rawMibps(const test::ShapedLink& link, const std::string& self, int n, const Window& w, bool describe) {
  test::ChildProcess child;
  child.pipeInput = true;
  std::vector<std::string> argv = link.farExec();
  argv.insert(argv.end(), {self, "--role=raw-far", "--peers=" + std::to_string(n), "--address=" + link.farIp()});
  if (!child.start(argv)) throw std::runtime_error("the far raw peers did not start");
  std::vector<std::unique_ptr<RawDataChannelPeer>> peers;
  for (int i = 0; i < n; ++i)
    peers.push_back(std::make_unique<RawDataChannelPeer>(
        true, [&child, i](const std::string& line) { child.writeLine(std::to_string(i) + " " + line); },
        link.nearIp()));
  std::size_t seen = 0;
  auto relay = [&] {
    for (; seen < child.lines().size(); ++seen) {
      const std::string& line = child.lines()[seen];
      const auto space = line.find(' ');
      if (space == std::string::npos || line.find_first_not_of("0123456789") != space) continue;
      const int i = std::stoi(line.substr(0, space));
      if (i >= 0 && i < n) peers[i]->handleLine(line.substr(space + 1));
    }
  };
  const bool opened = test::runLoopUntil(
      [&] {
        relay();
        for (const auto& p : peers)
          if (!p->open()) return false;
        return true;
      },
      60s);
  if (!opened) {
    for (const auto& l : child.lines()) std::fprintf(stderr, "raw far: %s\n", l.c_str());
    throw std::runtime_error("the raw channels did not open");
  }
  if (describe) std::printf("webrtcbin's SCTP transport: %s", peers[0]->describeSctpTransport().c_str());
  child.writeLine("go");
  std::vector<std::uint64_t> atStart(peers.size());
  const Figure figure = measure(w, child.pid(), [&] {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      const std::uint64_t got = peers[i]->receivedBytes();
      // The first call is the window's start: each association's share.
      if (atStart[i] == 0) atStart[i] = got + 1;
      sum += got;
    }
    return sum;
  });
  const double s = w.seconds;
  double low = 1e9, high = 0;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    const double each = (peers[i]->receivedBytes() + 1 - atStart[i]) / kMiB / s;
    low = std::min(low, each);
    high = std::max(high, each);
  }
  std::printf("rtt %3d ms  raw channel x%-2d        %8.2f MiB/s", link.shape().roundTripMs, n, figure.mibps);
  if (n > 1) std::printf("  (each %.2f to %.2f)", low, high);
  child.stop();
  return figure;
}

int runRawFar(int peersCount, const std::string& address) {
  std::vector<std::unique_ptr<RawDataChannelPeer>> peers;
  for (int i = 0; i < peersCount; ++i)
    peers.push_back(std::make_unique<RawDataChannelPeer>(
        false,
        [i](const std::string& line) {
          std::printf("%d %s\n", i, line.c_str());
          std::fflush(stdout);
        },
        address));
  bool go = false;
  bench::StdinLines orders([&](const std::string& text) {
    if (text == "go") {
      go = true;
      return;
    }
    const auto space = text.find(' ');
    if (space == std::string::npos || text.find_first_not_of("0123456789") != space) return;
    const std::size_t i = std::stoul(text.substr(0, space));
    if (i < peers.size()) peers[i]->handleLine(text.substr(space + 1));
  });
  test::runLoopUntil([&] { return go; }, 120s);
  // Far more than any window carries: the parent stops this program.
  for (auto& p : peers) p->send(1ull << 40, [] {});
  test::runUntilTerminated();
  return 0;
}

// The files service: a download of the sparse source through a session;
// MiB/s while it ran, and how it ended ("running" when it lasted the window).
std::pair<Figure, std::string> filesMibps(test::DistantSession& session, const std::string& source, const Window& w) {
  auto starting = session.engine().files()->download(source, kSourceSize);
  const FileTransfer started = test::await(starting, 30s);
  auto now = [&] { return session.transfer(started.xfer); };
  const Figure figure = measure(
      w, session.host().pid(), [&]() -> std::uint64_t { return now() ? now()->offset : 0; },
      [&] { return now() && now()->status == TransferStatus::running; });
  const auto end = now();
  const std::string status = end ? std::string(toName(end->status)) : "gone";
  if (end && end->status == TransferStatus::running) {
    auto cancelling = session.engine().files()->cancel(started.xfer);
    test::await(cancelling, 20s);
  }
  return {figure, status};
}

int runBench(int argc, char** argv) {
  const std::vector<int> rtts = numbers(option(argc, argv, "rtts", "0,50,150"));
  const std::vector<int> channels = numbers(option(argc, argv, "channels", "1,2,4,8"));
  const double loss = std::stod(option(argc, argv, "loss", "0"));
  Window w;
  w.seconds = std::stoi(option(argc, argv, "seconds", "15"));
  w.warmupS = std::stoi(option(argc, argv, "warmup", "3"));
  const bool withFiles = !flag(argc, argv, "no-files");
  if (const std::string missing = test::ShapedLink::missingPrerequisite(); !missing.empty())
    throw std::runtime_error(missing);
  gchar* selfPath = g_file_read_link("/proc/self/exe", nullptr);
  const std::string self = selfPath;
  g_free(selfPath);

  test::TempDir dir;
  const std::string source = dir.file("source.bin");
  if (FILE* f = std::fopen(source.c_str(), "w")) std::fclose(f);
  if (truncate(source.c_str(), static_cast<off_t>(kSourceSize)) != 0) throw std::runtime_error("no source file");

  test::ShapedLink link(test::ShapedLink::Options{});
  if (!link.ok()) throw std::runtime_error(link.failure());
  std::printf("window %d s after %d s, loss %g %%, %ld cores, load %s\n", w.seconds, w.warmupS, loss,
              sysconf(_SC_NPROCESSORS_ONLN), loadAverage().c_str());
  std::unique_ptr<test::DistantSession> session;
  if (withFiles) {
    session = std::make_unique<test::DistantSession>(link, dir.path());
    if (const std::string failed = session->connect(); !failed.empty()) throw std::runtime_error(failed);
  }
  bool described = false;
  for (int rtt : rtts) {
    if (!link.reshape({.roundTripMs = rtt, .lossPercent = loss})) throw std::runtime_error(link.failure());
    const double tcp = tcpMibps(link, dir.path(), w);
    std::printf("rtt %3d ms  tcp (curl)            %8.2f MiB/s  load %s\n", rtt, tcp, loadAverage().c_str());
    std::fflush(stdout);
    for (int n : channels) {
      const Figure raw = rawMibps(link, self, n, w, !described);
      described = true;
      std::printf("  %.2f of tcp  cpu near %.0f %% far %.0f %%  load %s\n", tcp > 0 ? raw.mibps / tcp : 0, raw.nearCpu,
                  raw.farCpu, loadAverage().c_str());
      std::fflush(stdout);
    }
    if (session) {
      const auto [files, status] = filesMibps(*session, source, w);
      std::printf(
          "rtt %3d ms  files service         %8.2f MiB/s  %.2f of tcp  cpu client %.0f %% host %.0f %%  load %s%s\n",
          rtt, files.mibps, tcp > 0 ? files.mibps / tcp : 0, files.nearCpu, files.farCpu, loadAverage().c_str(),
          status == "running" ? "" : ("  (transfer " + status + " within the window)").c_str());
      std::fflush(stdout);
      // The cancelled download's partial file.
      const std::string clean = "sh -c 'rm -f " + session->downloads() + "/*'";
      g_spawn_command_line_sync(clean.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  if (session) {
    auto ending = session->engine().end("ended_by_client");
    test::await(ending, 20s);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  try {
    if (option(argc, argv, "role") == "raw-far")
      return runRawFar(std::stoi(option(argc, argv, "peers", "1")), option(argc, argv, "address"));
    return runBench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_file_transfer_distance: %s\n", e.what());
    return 1;
  }
}
