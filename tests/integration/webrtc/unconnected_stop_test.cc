// SPDX-License-Identifier: GPL-3.0-or-later
// A host whose peer never completes ICE: its capture runs into an encoding
// branch that webrtcbin never opens. Stopping the capture and closing the
// peer connection must not block the main loop, again and again, and the
// host must still carry a session afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/services/webrtc/gst/gst_local_track.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "tests/support/loop.h"
#include "tests/support/webrtc_loopback_pair.h"

namespace vx::webrtc::gst {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopUntil;

// Aborts the test program when the main loop stops ticking for a long
// while: a blocked loop would otherwise hang the test instead of failing it.
class LoopWatchdog {
 public:
  LoopWatchdog() {
    source_ = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          static_cast<std::atomic<long>*>(data)->fetch_add(1);
          return G_SOURCE_CONTINUE;
        },
        &ticks_);
    thread_ = std::thread([this] {
      long seen = -1;
      int still = 0;
      while (!done_.load()) {
        std::this_thread::sleep_for(100ms);
        const long now = ticks_.load();
        still = now == seen ? still + 1 : 0;
        seen = now;
        if (still > 600) {
          std::fputs("the main loop has been blocked for a minute\n", stderr);
          std::abort();
        }
      }
    });
  }
  ~LoopWatchdog() {
    done_ = true;
    thread_.join();
    g_source_remove(source_);
  }
  long ticks() const { return ticks_.load(); }

 private:
  std::atomic<long> ticks_{0};
  std::atomic<bool> done_{false};
  guint source_ = 0;
  std::thread thread_;
};

// The frame rate the screen source has negotiated (0 before any frame).
int captureRate(test::WebRtcLoopbackPair& pair) {
  auto track = std::dynamic_pointer_cast<GstLocalTrack>(pair.capture->tracks().front());
  int n = 0, d = 1;
  if (GstPad* pad = gst_element_get_static_pad(track->source(), "src")) {
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
      gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &n, &d);
      gst_caps_unref(caps);
    }
    gst_object_unref(pad);
  }
  return d > 0 ? n / d : 0;
}

TEST(UnconnectedStopTest, StoppingAHostWhosePeerNeverConnectsKeepsTheLoopRunning) {
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "this test needs an X server";
  GstWebRtcStack stack;
  LoopWatchdog watchdog;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::WebRtcLoopbackPair pair(stack);
    pair.relayCandidates = false;
    pair.negotiate(DisplayMediaOptions{});
    // Let the capture fill the branch that webrtcbin keeps shut.
    ASSERT_TRUE(runLoopUntil([&] { return captureRate(pair) > 0; }, 20s));
    // A quality mode applied meanwhile makes the source renegotiate its
    // format through the queue that nothing drains.
    const int rate = round % 2 ? 60 : 15;
    RtpParameters p = pair.hostSender->parameters();
    p.encodings.front().maxFramerate = rate;
    p.encodings.front().scaleResolutionDownBy = round % 2 ? 1.0 : 1.5;
    await(pair.hostSender->setParameters(p));
    ASSERT_TRUE(runLoopUntil([&] { return captureRate(pair) == rate; }, 20s));
    ASSERT_NE(pair.host->connectionState(), PeerConnectionState::connected);

    // What the host's clean-up does: stop the capture, then close; every
    // third round the sender is first taken off, as a camera is switched off.
    if (round % 3 == 2) await(pair.host->removeTrack(pair.hostSender));
    pair.capture->dispose();
    await(pair.host->close());
    const long before = watchdog.ticks();
    EXPECT_TRUE(runLoopUntil([&] { return watchdog.ticks() > before + 2; }, 10s)) << "the loop does not tick";
  }

  // The same host still carries a session; taking its video off while it
  // is connected leaves the data channels working.
  test::WebRtcLoopbackPair pair(stack);
  pair.negotiate(DisplayMediaOptions{});
  ASSERT_TRUE(pair.waitConnected());
  ASSERT_TRUE(runLoopUntil([&] { return pair.renderer->currentFrame().has_value(); }, 20s));
  ASSERT_TRUE(runLoopUntil([&] { return pair.hostChannels.count("control") > 0; }, 15s));
  ASSERT_TRUE(runLoopUntil([&] { return pair.clientChannels.at("control")->state() == DataChannelState::open; }, 15s));
  await(pair.host->removeTrack(pair.hostSender));
  std::vector<std::uint8_t> received;
  auto sub =
      pair.clientChannels.at("control")->messages().listen([&](const std::vector<std::uint8_t>& m) { received = m; });
  await(pair.hostChannels.at("control")->send({1, 2, 3}));
  EXPECT_TRUE(runLoopUntil([&] { return received == std::vector<std::uint8_t>{1, 2, 3}; }, 10s));
}

}  // namespace
}  // namespace vx::webrtc::gst
