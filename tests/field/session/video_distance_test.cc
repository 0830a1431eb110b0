// SPDX-License-Identifier: GPL-3.0-or-later
// The host's screen across a shaped link, as the person at the client sees
// it: the host (test_host_peer) captures this X server's screen from the far
// end of the link (tests/support/shaped_link.h) while this process keeps the
// screen busy (changing rectangles) and, now and then, paints a probe square
// a new colour; the client engine at the near end renders the video. Each
// case checks that new frames keep reaching the client's renderer and that a
// probe change shows there within a few seconds — at a bandwidth cap, at a
// long lossy round trip, after a cut of the link, and behind a NAT router.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "base/timer.h"
#include "tests/support/distant_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/shaped_link.h"
#include "tests/support/temp_dir.h"

// Last: Xlib's macros would break the headers above.
#include "bench/screen_probe.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

// What a window of probes saw: each probe waits until the client shows its
// colour (or the limit passes) before the next one.
struct Window {
  std::vector<double> latencyMs;  // of the probes seen, in order
  int missed = 0;                 // probes not seen within the limit
  double framesPerSecond = 0;
  int kbps = 0;      // the client's measured video bit rate, averaged
  int maxRttMs = 0;  // the largest round trip of the selected pair seen

  double percentile(double p) const {
    if (latencyMs.empty()) return 0;
    std::vector<double> v = latencyMs;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
  }
  std::string describe() const {
    char text[240];
    std::snprintf(
        text, sizeof text,
        "%zu probes seen, %d missed, p50 %.0f ms, p95 %.0f ms, %.1f frames/s, %d kbit/s, round trip up to %d ms",
        latencyMs.size(), missed, percentile(0.5), percentile(0.95), framesPerSecond, kbps, maxRttMs);
    return text;
  }
};

class VideoDistanceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    busy_.cancel();
    frameWatch_ = {};
    if (HasFailure()) {
      for (const auto& line : logs.lines()) std::cout << "client: " << line << std::endl;
      if (session)
        for (const auto& line : session->host().lines()) std::cout << "host: " << line << std::endl;
    }
    session.reset();
    link.reset();
  }

  // Builds the link, connects the session and starts the busy screen; ""
  // when the client's renderer shows frames, else what failed.
  std::string start(ShapedLink::Options options) {
    if (!getenv("DISPLAY")) return "the host captures an X server's screen: no DISPLAY";
    if (auto missing = ShapedLink::missingPrerequisite(); !missing.empty()) return missing;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "the X server cannot be opened";
    screenWidth_ = DisplayWidth(display, DefaultScreen(display));
    XCloseDisplay(display);
    link = std::make_unique<ShapedLink>(options);
    if (!link->ok()) return link->failure();
    session = std::make_unique<DistantSession>(*link, dir.path());
    if (auto failed = session->connect(); !failed.empty()) return failed;
    const auto& renderer = session->engine().screenRenderer();
    frameWatch_ = renderer->observe([this, weak = std::weak_ptr<webrtc::VideoRenderer>(renderer)] {
      if (auto r = weak.lock())
        if (auto f = r->currentFrame())
          screen_.check(f->pixels->data(), f->stride, f->width, static_cast<double>(f->width) / screenWidth_);
    });
    // Three times the benchmarks' six rectangles a frame, larger: content
    // that needs more than a couple of megabits a second.
    busy_ = Timer::periodic(33ms, [this] {
      for (int i = 0; i < 2; ++i) screen_.busy();
    });
    if (!framesFlow(30s)) return "the client's renderer shows no frames";
    return {};
  }

  std::uint64_t frames() const { return session->engine().screenRenderer()->framesRendered(); }

  // New frames reach the client's renderer within limit.
  bool framesFlow(std::chrono::milliseconds limit) {
    const std::uint64_t f0 = frames();
    return runLoopUntil([&] { return frames() >= f0 + 5; }, limit);
  }

  // One probe change; its latency when the client shows it within limit.
  std::optional<double> probe(std::chrono::milliseconds limit) {
    screen_.probe();
    if (!runLoopUntil([&] { return screen_.seen(); }, limit)) {
      if (auto f = session->engine().screenRenderer()->currentFrame()) {
        const int at = 40 * f->width / screenWidth_;
        const auto* p = f->pixels->data() + at * f->stride + at * 4;
        std::printf("missed: frame %dx%d shows %02x%02x%02x\n", f->width, f->height, p[2], p[1], p[0]);
      }
      screen_.take();
      return std::nullopt;
    }
    const auto seen = screen_.take();
    return seen.empty() ? std::nullopt : std::optional<double>(seen.back());
  }

  // Probes one after the other for the given time.
  Window probeFor(std::chrono::seconds length, std::chrono::milliseconds limit) {
    Window w;
    std::vector<int> kbps;
    const std::uint64_t f0 = frames();
    const std::int64_t t0 = g_get_monotonic_time();
    while (g_get_monotonic_time() - t0 < std::chrono::microseconds(length).count()) {
      if (auto ms = probe(limit))
        w.latencyMs.push_back(*ms);
      else
        ++w.missed;
      kbps.push_back(session->engine().stats().kbps);
      w.maxRttMs = std::max(w.maxRttMs, session->engine().stats().rttMs);
      runLoopFor(200ms);  // pacing: the next change comes on a settled screen
    }
    w.framesPerSecond = (frames() - f0) / ((g_get_monotonic_time() - t0) / 1e6);
    if (!kbps.empty()) w.kbps = std::accumulate(kbps.begin(), kbps.end(), 0) / static_cast<int>(kbps.size());
    return w;
  }

  static void report(const char* name, const Window& w) { std::printf("%s: %s\n", name, w.describe().c_str()); }

  LogCapture logs;
  TempDir dir;
  std::unique_ptr<ShapedLink> link;
  std::unique_ptr<DistantSession> session;

 private:
  bench::ScreenProbe screen_{1500, 800, 300, 200};
  int screenWidth_ = 1;
  Timer busy_;
  Subscription frameWatch_;
};

// 2 Mbit/s each way behind a router's buffer of half a second: the host's
// adaptation brings its video under the cap; the picture keeps moving and
// the delay stays bounded, at the start and half a minute later (a queue
// growing without end would show there). Without a bound on the buffer the
// delay reaches seconds now and then (docs/performance.md, "Video across
// shaped links").
TEST_F(VideoDistanceTest, AtTwoMegabitsTheVideoFlowsAndTheDelayStaysBounded) {
  ShapedLink::Options options;
  options.shape.roundTripMs = 20;
  options.shape.bytesPerSecond = 250'000;
  options.shape.queueBytes = 125'000;
  ASSERT_EQ(start(options), "");

  const Window first = probeFor(10s, 5000ms);
  report("2 Mbit/s, first 10 s", first);
  EXPECT_EQ(first.missed, 0) << "a probe change took over 5 s to show at the start: " << first.describe();
  EXPECT_GE(first.latencyMs.size(), 3u) << first.describe();

  runLoopFor(20s);  // the busy screen goes on
  ASSERT_TRUE(framesFlow(10s)) << "the video stopped after 30 s at 2 Mbit/s";
  const Window later = probeFor(10s, 3000ms);
  report("2 Mbit/s, after 30 s", later);
  // A queue growing without end would leave every probe unseen by now; a
  // rare stall of seconds (a key frame through the cap) is allowed here
  // and measured in docs/performance.md.
  EXPECT_LE(later.missed * 5, static_cast<int>(later.latencyMs.size()))
      << "probe changes took over 3 s to show after 30 s: " << later.describe();
  EXPECT_LT(later.percentile(0.5), 1000) << "the delay grew: " << later.describe();
  EXPECT_GE(later.latencyMs.size(), 5u) << later.describe();
  EXPECT_GT(later.framesPerSecond, 1.0) << later.describe();
}

// 150 ms round trip with 1 % loss each way: lost packets are repaired or
// skipped, the picture keeps up.
TEST_F(VideoDistanceTest, AtALongLossyRoundTripTheVideoKeepsUp) {
  ShapedLink::Options options;
  options.shape.roundTripMs = 150;
  options.shape.lossPercent = 1.0;
  ASSERT_EQ(start(options), "");

  const Window w = probeFor(15s, 3000ms);
  report("150 ms, 1 % loss", w);
  EXPECT_LE(w.missed, 1) << "probe changes took over 3 s to show: " << w.describe();
  EXPECT_GE(w.latencyMs.size(), 5u) << w.describe();
  EXPECT_GT(w.framesPerSecond, 1.0) << w.describe();
}

// A 10 s cut: the session outlives it without a click (within the engine's
// reconnection window) and the picture moves again once the link is back.
TEST_F(VideoDistanceTest, AfterATenSecondCutTheVideoComesBackByItself) {
  ShapedLink::Options options;
  options.shape.roundTripMs = 50;
  ASSERT_EQ(start(options), "");
  ASSERT_TRUE(probe(3000ms)) << "the probe was not seen before the cut";

  ASSERT_TRUE(link->cut()) << link->failure();
  runLoopFor(2s);  // what was in flight lands
  const std::uint64_t duringCut = frames();
  runLoopFor(8s);
  ASSERT_EQ(frames(), duringCut) << "frames arrived across a cut link";
  std::printf("10 s cut: phase during the cut %s\n", std::string(toName(session->engine().phase())).c_str());
  ASSERT_TRUE(link->restore()) << link->failure();
  const std::int64_t t0 = g_get_monotonic_time();

  const std::uint64_t atRestore = frames();
  const bool moving =
      runLoopUntil([&] { return frames() >= atRestore + 5 || isFinal(session->engine().phase()); }, 45s);
  auto& engine = session->engine();
  ASSERT_FALSE(isFinal(engine.phase())) << "the session ended after the cut: " << toName(engine.phase()) << " "
                                        << engine.errorCode().value_or("");
  ASSERT_TRUE(moving) << "no new frame within 45 s of the link coming back (phase " << toName(engine.phase()) << ")";
  const double recoveredS = (g_get_monotonic_time() - t0) / 1e6;
  const Window w = probeFor(5s, 3000ms);
  std::printf("10 s cut: frames again %.1f s after the link came back; %s\n", recoveredS, w.describe().c_str());
  EXPECT_EQ(engine.phase(), SessionPhase::connected) << toName(engine.phase());
  EXPECT_EQ(w.missed, 0) << w.describe();
}

// The host behind a router that masquerades it (endpoint-independent): the
// session connects through it and the picture flows.
TEST_F(VideoDistanceTest, BehindANatRouterTheSessionConnectsAndTheVideoFlows) {
  ShapedLink::Options options;
  options.shape.roundTripMs = 30;
  options.farBehindNat = true;
  ASSERT_EQ(start(options), "");

  const Window w = probeFor(5s, 3000ms);
  report("behind NAT", w);
  EXPECT_EQ(w.missed, 0) << w.describe();
  EXPECT_GE(w.latencyMs.size(), 3u) << w.describe();
}

}  // namespace
}  // namespace vx::test
