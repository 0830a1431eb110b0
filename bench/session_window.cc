// SPDX-License-Identifier: GPL-3.0-or-later
// bench_session_window: the session as a supporter sees it, through two real
// `vexel` programs (host and client, each with its own Xvfb display) and a
// vexel-server on loopback. It measures:
//   - a click in the client's remote view until the host's X server
//     delivers it to a window (median, p95);
//   - a colour change on the host's screen until the client's window shows
//     it on its X display (median, p95), at 1080p30 (Balanced) and at 720p60
//     (Smooth: the 1080p screen scaled down by 1.5 at 60 fps), beside the
//     floor: the same change through a plain ximagesrc ! x264enc ! avdec_h264
//     ! ximagesink pipeline between the two displays, measured the same way;
//   - the frames the client's window shows per second while the host's
//     screen changes every 1/60 s, and the client's CPU (whole process and
//     its main thread, which decodes nothing and draws everything).
// Usage: bench_session_window [--samples=60] [--seconds=5]
#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/vexel_device.h"
#include "tests/support/x11_input_probe.h"
#include "tests/support/xvfb_display.h"
// Last: Xlib's macros.
#include "tests/support/x_screen.h"

namespace {

using namespace std::chrono_literals;
using vx::test::ScreenImage;
using vx::test::ScreenRect;

constexpr const char* kPassword = "bench-password-1";
constexpr std::uint32_t kBlue = 0x336699;
constexpr std::uint32_t kLightSurface = 0xE7F0FF;  // the active tool's fill
constexpr std::uint32_t kSheet = 0xFFFFFF;
// Colours the host's screen cycles through; far apart after compression.
constexpr std::uint32_t kCycle[] = {0xE03030, 0x30C040, 0x3050E0, 0xF0F0F0, 0x202020};

std::int64_t nowUs() { return g_get_monotonic_time(); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 60s) {
  return vx::test::runLoopUntil(
      [&] {
        if (pred()) return true;
        vx::test::runLoopFor(50ms);
        return false;
      },
      limit);
}

// utime + stime in clock ticks of a process, or of one of its threads.
long ticks(int pid, int tid = 0) {
  std::string path = "/proc/" + std::to_string(pid) + (tid ? "/task/" + std::to_string(tid) : "") + "/stat";
  std::ifstream f(path);
  std::string s((std::istreambuf_iterator<char>(f)), {});
  const auto close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 2));
  std::vector<std::string> fields((std::istream_iterator<std::string>(rest)), {});
  return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : 0;
}

struct Latency {
  std::vector<double> ms;
  void print(const char* what) const {
    std::printf("%-44s median %6.1f ms  p95 %6.1f ms  (n=%zu)\n", what, percentile(ms, 0.5), percentile(ms, 0.95),
                ms.size());
  }
};

// The host's screen changes colour; the time until the client's display
// shows it at `spot`.
Latency frameLatency(vx::test::X11InputProbe& host, vx::test::XScreen& client, ScreenRect spot, int samples, int width,
                     int height) {
  Latency out;
  std::mt19937 gen(3);
  for (int i = 0; i < samples; ++i) {
    const std::uint32_t colour = kCycle[i % 5];
    const std::int64_t t0 = nowUs();
    host.fillRect(0, 0, width, height, colour);
    bool seen = false;
    while (nowUs() - t0 < 2'000'000) {
      ScreenImage px = client.grab(spot);
      if (px.count(colour, 40) >= spot.width * spot.height * 3 / 4) {
        seen = true;
        break;
      }
      g_usleep(200);
    }
    if (seen) out.ms.push_back((nowUs() - t0) / 1000.0);
    g_usleep(120'000 + gen() % 50'000);  // off the capture's beat
  }
  return out;
}

struct Rate {
  double shown = 0;
  double clientCpu = 0;
  double mainThreadCpu = 0;
};

// The host's screen changes every 1/60 s for `seconds`; the client's
// display is sampled at 400 Hz and every new colour counts as a frame shown.
Rate frameRate(vx::test::X11InputProbe& host, vx::test::XScreen& client, ScreenRect spot, int seconds, int width,
               int height, int clientPid) {
  const long hz = sysconf(_SC_CLK_TCK);
  const long before = ticks(clientPid), beforeMain = ticks(clientPid, clientPid);
  const std::int64_t start = nowUs(), end = start + seconds * 1'000'000LL;
  std::int64_t nextChange = start;
  int index = 0, changes = 0;
  std::uint32_t last = 0;
  while (nowUs() < end) {
    if (nowUs() >= nextChange) {
      host.fillRect(0, 0, width, height, kCycle[index++ % 5]);
      nextChange += 16'667;
    }
    const std::uint32_t c = client.grab(spot).at(spot.width / 2, spot.height / 2);
    if (!ScreenImage::near(c, last, 40)) {
      ++changes;
      last = c;
    }
    g_usleep(2500);
  }
  Rate r;
  r.shown = changes / double(seconds);
  r.clientCpu = 100.0 * (ticks(clientPid) - before) / hz / seconds;
  r.mainThreadCpu = 100.0 * (ticks(clientPid, clientPid) - beforeMain) / hz / seconds;
  return r;
}

// Picks "Smooth" in the quality menu: the tool after the active
// view/control tool, then the first entry of the sheet.
bool chooseSmooth(vx::test::XScreen& client) {
  ScreenImage top = client.grab(ScreenRect{0, 0, 1600, 40});
  auto active = top.find(kLightSurface, 2, 40);
  if (!active) return false;
  client.click(active->x + active->width + 40, 19);
  std::optional<ScreenRect> sheet;
  if (!waitFor(
          [&] {
            ScreenImage now = client.grab();
            sheet = now.find(kSheet, 2, 20000, ScreenRect{0, 60, now.width, now.height - 60});
            return sheet.has_value();
          },
          10s))
    return false;
  client.click(sheet->centerX(), sheet->y + 30);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = 60, seconds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--samples=", 10) == 0) samples = std::atoi(argv[i] + 10);
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atoi(argv[i] + 10);
  }
  vx::test::XvfbDisplay hostDisplay(1920, 1080), clientDisplay(1600, 1000);
  if (!hostDisplay.ready() || !clientDisplay.ready()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  char dbTemplate[] = "/tmp/bench-window-XXXXXX";
  const std::string dir = g_mkdtemp(dbTemplate);
  vx::test::ServerProcess server;
  if (!server.start({"--db=" + dir + "/vexel.db"})) return 1;

  vx::test::X11InputProbe probe(hostDisplay.name());
  probe.fillRect(0, 0, 1920, 1080, kBlue);
  vx::test::VexelDevice host("host");
  host.presetSettings({{"locale", "en"}, {"mini_when_hosted", false}});
  host.provision({{"permanent_password", kPassword}});
  host.start(server, hostDisplay.name());
  auto registered = server.waitForLine("device registered: ", 30s);
  if (!registered) return 1;
  const std::string id = registered->substr(registered->find(' ', registered->find('#')) + 1, 9);

  vx::test::VexelDevice client("client");
  client.presetSettings({{"locale", "en"}});
  const std::int64_t connectStart = nowUs();
  client.start(server, clientDisplay.name(), {"vexel://" + id + "?pw=" + kPassword});
  vx::test::XScreen screen(clientDisplay.name());
  std::optional<ScreenRect> view;
  if (!waitFor([&] {
        ScreenImage now = screen.grab();
        view = now.find(kBlue, 28, 100000);
        if (!view) {
          // The fingerprint dialog's barrier: close it beside the panel.
          if (auto dimmed = now.find(0x214B7E, 16, 100000)) screen.click(dimmed->x + 20, dimmed->y + 20);
        }
        return view.has_value();
      })) {
    std::fprintf(stderr, "the host's screen never appeared\n");
    return 1;
  }
  std::printf("connect to first frame shown: %.0f ms (program start included)\n", (nowUs() - connectStart) / 1000.0);
  std::printf("video in the client's window: %dx%d at (%d,%d)\n", view->width, view->height, view->x, view->y);
  const ScreenRect spot{view->centerX() - 2, view->centerY() - 2, 4, 4};

  // Clicks.
  Latency clicks;
  probe.focus();
  for (int i = 0; i < samples; ++i) {
    probe.clearEvents();
    const std::int64_t t0 = nowUs();
    screen.click(view->x + view->width / 4 + i % 50, view->y + view->height / 4);
    bool seen = false;
    while (nowUs() - t0 < 2'000'000 && !seen) {
      for (const auto& e : probe.events())
        if (e.kind == vx::test::X11InputProbe::Event::Kind::buttonPress) seen = true;
      if (!seen) g_usleep(100);
    }
    if (seen) clicks.ms.push_back((nowUs() - t0) / 1000.0);
    g_usleep(80'000);
  }
  clicks.print("click in the view -> X event on the host");

  frameLatency(probe, screen, spot, samples, 1920, 1080).print("host screen change -> client window, 1080p30");
  Rate r30 = frameRate(probe, screen, spot, seconds, 1920, 1080, client.process().pid());
  std::printf("1080p30: %.1f frames shown/s, client CPU %.0f %% (main thread %.0f %%)\n", r30.shown, r30.clientCpu,
              r30.mainThreadCpu);

  if (chooseSmooth(screen)) {
    waitFor([&] { return !screen.grab(spot).pixels.empty(); }, 3s);
    vx::test::runLoopFor(3s);  // the new frame rate and size reach the client
    frameLatency(probe, screen, spot, samples, 1920, 1080).print("host screen change -> client window, 720p60");
    Rate r60 = frameRate(probe, screen, spot, seconds, 1920, 1080, client.process().pid());
    std::printf("720p60: %.1f frames shown/s, client CPU %.0f %% (main thread %.0f %%)\n", r60.shown, r60.clientCpu,
                r60.mainThreadCpu);
  } else {
    std::printf("720p60: the quality menu was not found\n");
  }
  client.stop();
  host.stop();

  // The floor: capture, encode, decode and draw in one plain pipeline.
  for (const char* mode : {"1080p30", "720p60"}) {
    const bool smooth = std::string(mode) == "720p60";
    const std::string caps = smooth ? "video/x-raw,framerate=60/1" : "video/x-raw,framerate=30/1";
    const std::string scale = smooth ? " ! videoscale ! video/x-raw,width=1280,height=720" : "";
    vx::test::ChildProcess pipeline;
    const std::string launch = "ximagesrc display-name=" + hostDisplay.name() +
                               " use-damage=false show-pointer=false ! " + caps + " ! videoconvert" + scale +
                               " ! x264enc tune=zerolatency speed-preset=ultrafast ! avdec_h264 ! videoconvert ! "
                               "ximagesink sync=false display=" +
                               clientDisplay.name();
    std::vector<std::string> args{"gst-launch-1.0", "-q"};
    std::istringstream words(launch);
    for (std::string w; words >> w;) args.push_back(w);
    pipeline.start(args);
    std::optional<ScreenRect> floorView;
    probe.fillRect(0, 0, 1920, 1080, kBlue);
    waitFor(
        [&] {
          floorView = screen.grab().find(kBlue, 28, 50000);
          return floorView.has_value();
        },
        20s);
    if (!floorView) {
      std::printf("floor %s: the pipeline showed nothing\n", mode);
      continue;
    }
    const ScreenRect floorSpot{floorView->centerX() - 2, floorView->centerY() - 2, 4, 4};
    std::string what = std::string("floor (plain pipeline), ") + mode;
    frameLatency(probe, screen, floorSpot, samples, 1920, 1080).print(what.c_str());
    pipeline.stop();
  }
  return 0;
}
