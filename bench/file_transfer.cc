// bench_file_transfer: a file download over the real "files" data channel
// between two session engines on loopback (real vexel-server, GStreamer
// stack, session cipher) while the host streams its screen (a 1280 x 720
// monitor of the X server named by $DISPLAY, busy with changing rectangles),
// side by side with an rsync copy of the same file on this machine. Reports:
//   - the transfer's throughput and its ratio to rsync's;
//   - the video's capture-to-decoded latency (a probe square changes colour
//     on the X screen; the time until the client's renderer shows it) with
//     the video alone and during the transfer, p50 and p95;
//   - the control channel's input latency (client mouseMove to the host's
//     injector call on the input channel) alone and during the transfer.
// Usage:
//   bench_file_transfer [--size-mib=1024] [--idle-seconds=8] [--pacing-mib=N]
// --pacing-mib sets the host's file pacing (MiB/s) for the transfer; 0 turns it off
// (without the option the session's own pacing applies).
#include <gst/gst.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/scheduler.h"
#include "app/core/timer.h"
#include "tests/support/fake_native_channel.h"
#include "tests/support/loop.h"
#include "tests/support/real_session_pair.h"
#include "tests/support/relay_native_channel.h"

// Last: Xlib's macros (None, Success, Status, Bool) would break the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
constexpr std::uint64_t kMiB = 1048576;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::int64_t nowUs() { return g_get_monotonic_time(); }

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

void writeRandomFile(const std::string& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> block(kMiB / 8);
  std::uint64_t s = 88172645463325252ULL;
  for (std::uint64_t done = 0; done < size;) {
    for (auto& w : block) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      w = s;
    }
    const std::uint64_t n = std::min<std::uint64_t>(kMiB, size - done);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

// The busy screen inside the captured monitor and the probe square whose
// colour change is timed until the client shows it.
class BusyScreen {
 public:
  BusyScreen() : d_(XOpenDisplay(nullptr)) {
    if (!d_) throw std::runtime_error("no X display");
    root_ = DefaultRootWindow(d_);
    gc_ = XCreateGC(d_, root_, 0, nullptr);
  }
  ~BusyScreen() {
    XFreeGC(d_, gc_);
    XCloseDisplay(d_);
  }
  void busy() {
    for (int i = 0; i < 6; ++i) {
      XSetForeground(d_, gc_, rng_() & 0xffffff);
      XFillRectangle(d_, root_, gc_, 100 + rng_() % 1000, 100 + rng_() % 500, 50 + rng_() % 150, 50 + rng_() % 100);
    }
    XFlush(d_);
  }
  void probe() {
    static const unsigned long colours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0xff00ff};
    idx_ = (idx_ + 1) % 6;
    XSetForeground(d_, gc_, colours[idx_]);
    XFillRectangle(d_, root_, gc_, 8, 8, 64, 64);
    XSync(d_, False);
    expected_ = colours[idx_];
    drawnAt_ = nowUs();
    seen_ = false;
  }
  // BGRx pixels of a decoded frame.
  void check(const std::uint8_t* pixels, int stride, int width) {
    if (seen_ || width < 64) return;
    const std::uint8_t* p = pixels + 40 * stride + 40 * 4;
    auto near = [](int a, int b) { return std::abs(a - b) < 40; };
    if (near(p[2], (expected_ >> 16) & 0xff) && near(p[1], (expected_ >> 8) & 0xff) && near(p[0], expected_ & 0xff)) {
      seen_ = true;
      latencies_.push_back((nowUs() - drawnAt_) / 1000.0);
    }
  }
  std::vector<double> take() { return std::exchange(latencies_, {}); }

 private:
  Display* d_;
  Window root_;
  GC gc_;
  std::mt19937 rng_{42};
  int idx_ = 0;
  unsigned long expected_ = 0;
  std::int64_t drawnAt_ = 0;
  bool seen_ = true;
  std::vector<double> latencies_;
};

// Client pointer moves, each with a distinct x, matched to the host's
// injector calls to time the control channel.
class InputProbe {
 public:
  InputProbe(vx::SessionEngine& client, vx::test::RelayNativeChannel& relay) : client_(client), relay_(relay) {}
  void send() {
    const std::uint64_t n = next_++;
    const double x = 0.1 + 0.8 * ((n % 100000) / 100000.0) + 1e-9 * static_cast<double>(n);
    sent_[x] = vx::nowMonotonicMicros();
    client_.mouseMove(x, 0.5);
  }
  // Milliseconds from send to injector call, for every move that reached
  // the injector (coalesced ones do not).
  std::vector<double> take() {
    std::vector<double> out;
    for (const auto& c : relay_.calls()) {
      if (c.method != "mouseMove") continue;
      const vx::rt::Map* m = c.args.asMap();
      if (!m) continue;
      auto it = m->find("x");
      if (it == m->end()) continue;
      const double* x = it->second.asDouble();
      if (!x) continue;
      auto s = sent_.find(*x);
      if (s != sent_.end() && c.madeMicros >= s->second) out.push_back((c.madeMicros - s->second) / 1000.0);
    }
    sent_.clear();
    return out;
  }

 private:
  vx::SessionEngine& client_;
  vx::test::RelayNativeChannel& relay_;
  std::uint64_t next_ = 1;
  std::map<double, std::int64_t> sent_;
};

struct Phase {
  std::vector<double> video;
  std::vector<double> input;
  double seconds = 0;
  double cpuPercent = 0;
};

void printPhase(const char* name, const Phase& p) {
  std::printf("%-28s video latency p50 %6.1f ms p95 %6.1f ms max %6.1f (n=%zu)  input p50 %5.2f ms p95 %6.2f ms (n=%zu)  cpu %5.1f %%\n",
              name, percentile(p.video, 0.5), percentile(p.video, 0.95),
              p.video.empty() ? 0 : *std::max_element(p.video.begin(), p.video.end()), p.video.size(),
              percentile(p.input, 0.5), percentile(p.input, 0.95), p.input.size(), p.cpuPercent);
}

double rsyncSeconds(const std::string& src, const std::string& dst) {
  gchar* rsync = g_find_program_in_path("rsync");
  if (!rsync) return -1;
  const gchar* argv[] = {rsync, "--whole-file", src.c_str(), dst.c_str(), nullptr};
  const std::int64_t t0 = nowUs();
  gint status = -1;
  const gboolean ok = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                   nullptr, nullptr, &status, nullptr);
  const double s = (nowUs() - t0) / 1e6;
  g_free(rsync);
  return ok && g_spawn_check_wait_status(status, nullptr) ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sizeMiB = 1024;
  int idleSeconds = 8;
  std::optional<std::uint64_t> pacingMiB;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size-mib=", 11) == 0) sizeMiB = std::strtoull(argv[i] + 11, nullptr, 10);
    if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0) idleSeconds = std::atoi(argv[i] + 15);
    if (std::strncmp(argv[i], "--pacing-mib=", 13) == 0) pacingMiB = std::strtoull(argv[i] + 13, nullptr, 10);
  }
  gst_init(&argc, &argv);
  try {
    const std::uint64_t size = sizeMiB * kMiB;
    auto fake = std::make_shared<vx::test::FakeNativeChannel>();
    // The captured monitor: the top-left 1280 x 720 of the X screen.
    fake->answers["listScreens"] = vx::rt::MethodResult::success(vx::rt::List{vx::rt::Map{
        {"index", std::int64_t{0}}, {"name", "HD"}, {"width", std::int64_t{kWidth}},
        {"height", std::int64_t{kHeight}}, {"primary", true}, {"x", std::int64_t{0}}, {"y", std::int64_t{0}}}});
    auto relay = std::make_shared<vx::test::RelayNativeChannel>(fake);

    vx::test::RealSessionPair pair;
    vx::test::RealSessionPair::Options options;
    options.hostInput = relay;
    if (!pair.start(options)) throw std::runtime_error("start failed");
    const std::string shared = pair.dir.file("shared");
    g_mkdir_with_parents(shared.c_str(), 0700);
    const std::string source = shared + "/payload.bin";
    writeRandomFile(source, size);

    // The reference copy first, while nothing else runs.
    const double rsyncS = rsyncSeconds(source, pair.dir.file("rsync-copy.bin"));
    std::remove(pair.dir.file("rsync-copy.bin").c_str());

    if (!pair.connect()) throw std::runtime_error("connect failed");
    std::printf("connected in %lld ms\n", pair.connectMillis);
    if (!pair.framesOfSize(kWidth, kHeight)) throw std::runtime_error("no 1280x720 video on the client");
    auto client = pair.client->engine;
    auto host = pair.host->engine;
    if (!vx::test::runLoopUntil([&] { return client->files() && host->files(); }, 15s))
      throw std::runtime_error("no file service");
    if (pacingMiB) {
      std::optional<std::uint64_t> rate;
      if (*pacingMiB > 0) rate = *pacingMiB * kMiB;
      host->files()->setPacing(rate);
    }

    BusyScreen screen;
    InputProbe input(*client, *relay);
    auto rendered = client->screenRenderer()->observe([&] {
      if (auto f = client->screenRenderer()->currentFrame()) screen.check(f->pixels->data(), f->stride, f->width);
    });
    auto busy = vx::Timer::periodic(33ms, [&] { screen.busy(); });
    auto probe = vx::Timer::periodic(250ms, [&] { screen.probe(); });
    auto moves = vx::Timer::periodic(20ms, [&] { input.send(); });

    auto runPhase = [&](const std::function<bool()>& until, std::chrono::milliseconds limit) {
      Phase p;
      screen.take();
      input.take();
      const double cpu0 = processCpuSeconds();
      const std::int64_t t0 = nowUs();
      vx::test::runLoopUntil(until, limit);
      p.seconds = (nowUs() - t0) / 1e6;
      p.cpuPercent = (processCpuSeconds() - cpu0) / p.seconds * 100.0;
      p.video = screen.take();
      p.input = input.take();
      return p;
    };

    vx::test::runLoopFor(1000ms);  // settle
    const std::int64_t idleEnd = nowUs() + idleSeconds * 1000000LL;
    Phase idle = runPhase([&] { return nowUs() >= idleEnd; }, std::chrono::seconds(idleSeconds + 5));

    auto starting = client->files()->download(source, size);
    const vx::FileTransfer started = vx::test::await(starting, 20s);
    auto transfer = [&]() -> std::optional<vx::FileTransfer> {
      for (const auto& t : client->files()->transfers())
        if (t.xfer == started.xfer) return t;
      return std::nullopt;
    };
    Phase during = runPhase(
        [&] {
          auto t = transfer();
          return t && t->status != vx::TransferStatus::running && t->status != vx::TransferStatus::pending;
        },
        std::chrono::minutes(20));
    const auto end = transfer();
    if (!end || end->status != vx::TransferStatus::done)
      throw std::runtime_error("the transfer did not finish: " + std::string(end ? vx::toName(end->status) : "?"));

    const double mibps = sizeMiB / during.seconds;
    const double rsyncMibps = rsyncS > 0 ? sizeMiB / rsyncS : 0;
    std::printf("file of %llu MiB%s\n", static_cast<unsigned long long>(sizeMiB),
                pacingMiB ? (" (host pacing " + std::to_string(*pacingMiB) + " MiB/s)").c_str() : "");
    std::printf("%-28s %7.1f MiB/s (%.1f s)\n", "data channel, video on", mibps, during.seconds);
    if (rsyncS > 0) {
      std::printf("%-28s %7.1f MiB/s (%.1f s)\n", "rsync local copy", rsyncMibps, rsyncS);
      std::printf("%-28s %7.3f\n", "ratio channel / rsync", mibps / rsyncMibps);
    } else {
      std::printf("rsync: not available\n");
    }
    printPhase("video only", idle);
    printPhase("during the transfer", during);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_file_transfer: %s\n", e.what());
    return 1;
  }
  return 0;
}
