// SPDX-License-Identifier: GPL-3.0-or-later
// Two controllers on the real vexel-server with the real GStreamer WebRTC
// stack on the X server named by $DISPLAY: a session started through the
// controllers' own operations carries the host's screen, decoded on the
// client, and ends in both histories.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "tests/integration/controller/controller_fixture.h"

namespace vx::test {
namespace {

TEST_F(ControllerServerTest, RealStackSessionDecodesTheHostScreenOnTheClient) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server";
  Device host("host", server, std::make_shared<webrtc::gst::GstWebRtcStack>());
  Device client("client", server, std::make_shared<webrtc::gst::GstWebRtcStack>());
  host.reportOneMonitor();
  await(host->setPermanentPassword(std::string("unattended-pass")));

  auto engine = await(client->sessions().connectTo(host->identity().vxId(), "unattended-pass", "session",
                                                   std::vector<SessionRight>{SessionRight::control}));
  ASSERT_TRUE(runLoopUntil([&] { return engine->phase() == SessionPhase::connected || isFinal(engine->phase()); }, 60s))
      << "client phase " << toName(engine->phase());
  ASSERT_EQ(engine->phase(), SessionPhase::connected) << engine->errorCode().value_or("");
  ASSERT_EQ(host->sessions().hostSessions().size(), 1u);
  auto hosted = host->sessions().hostSessions()[0];
  ASSERT_TRUE(waitPhase(hosted, SessionPhase::connected, 30s));
  EXPECT_EQ(engine->fingerprint(), hosted->fingerprint());

  EXPECT_TRUE(runLoopUntil(
      [&] {
        auto& r = engine->screenRenderer();
        std::optional<webrtc::VideoFrame> f;
        if (r) f = r->currentFrame();
        return f && f->width == 1920 && f->height == 1080 && f->pixels &&
               f->pixels->size() == static_cast<std::size_t>(f->stride) * f->height;
      },
      30s))
      << "no 1920x1080 frame decoded on the client";

  await(engine->end("ended_by_client"), 15s);
  ASSERT_TRUE(waitPhase(hosted, SessionPhase::ended, 15s));
  EXPECT_TRUE(
      runLoopUntil([&] { return host->sessions().history().size() == 1 && client->sessions().history().size() == 1; }));
}

}  // namespace
}  // namespace vx::test
