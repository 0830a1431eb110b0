// SPDX-License-Identifier: GPL-3.0-or-later
// Two session engines, a host and a client, each with its own signaling
// client registered at a real vexel-server on loopback, over the real
// GStreamer stack on the X server named by $DISPLAY. The host's input
// channel is a fake that reports the monitor layout set on the X server;
// everything else is real: the request and its proof, the answer, the
// negotiation, the encrypted channels, the screen video and the ending.
#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/loop.h"
#include "tests/support/real_session_pair.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopUntil;

// Describes one monitor as a map in the form the fake input channel returns for "listScreens".
// Height is fixed at 1080 and y at 0, so the monitors built here differ only in horizontal
// position and width: x 960 with w 960 covers columns 960 to 1919, the right half of a 1920 wide
// screen.
rt::Value screenEntry(std::int64_t index, const std::string& name, std::int64_t x, std::int64_t w, bool primary) {
  return rt::Map{{"index", index},     {"name", name}, {"width", w},          {"height", std::int64_t{1080}},
                 {"primary", primary}, {"x", x},       {"y", std::int64_t{0}}};
}

// Each test gets its own pair of engines. SetUp only starts them; connecting is left to the test
// body, so that a test can first change how the host answers.
class RealSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.start());
    host = pair.host.get();
    client = pair.client.get();
    downloads = pair.downloadsDir;
  }

  void TearDown() override {
    if (HasFailure()) pair.printLog();
  }

  // Called after any change to the host's answers. The refusal test does not use it, because it
  // asserts that the connection succeeds.
  void connectSession() {
    ASSERT_TRUE(pair.connect());
    std::cout << "startAsClient -> connected: " << pair.connectMillis << " ms" << std::endl;
  }
  bool framesOfSize(int w, int h, std::chrono::milliseconds limit = 30s) { return pair.framesOfSize(w, h, limit); }
  std::shared_ptr<webrtc::RtpSender> hostVideoSender() { return pair.hostVideoSender(); }

  test::RealSessionPair pair;
  // Borrowed from pair, which owns both devices; null until start() has succeeded in SetUp.
  test::RealSessionDevice* host = nullptr;
  test::RealSessionDevice* client = nullptr;
  std::string downloads;
  // An alias bound when the fixture is constructed, so it has to stay declared after pair.
  test::TempDir& dir = pair.dir;
};

TEST_F(RealSessionTest, ClientConnectsDecodesTheHostScreenAndBothSidesShareTheFingerprint) {
  connectSession();
  EXPECT_EQ(pair.proof, ProofResult::session);
  EXPECT_FALSE(client->engine->fingerprint().empty());
  EXPECT_EQ(client->engine->fingerprint(), host->engine->fingerprint());
  EXPECT_TRUE(framesOfSize(1920, 1080)) << "no 1920x1080 frame decoded on the client";

  // Statistics are collected each second on the client.
  ASSERT_TRUE(runLoopUntil(
      [&] {
        const auto& s = client->engine->stats();
        return s.width > 0 && s.height > 0 && s.fps > 0 && !s.codec.empty() && s.transport != Transport::unknown;
      },
      20s))
      << "stats " << client->engine->stats().width << "x" << client->engine->stats().height << " "
      << client->engine->stats().fps << " fps " << client->engine->stats().kbps << " kbps '"
      << client->engine->stats().codec << "' " << toName(client->engine->stats().transport);
  EXPECT_EQ(client->engine->stats().width, 1920);
  EXPECT_EQ(client->engine->stats().height, 1080);
  EXPECT_EQ(client->engine->stats().codec, "H264");
  EXPECT_EQ(client->engine->stats().transport, Transport::p2p);
  EXPECT_TRUE(runLoopUntil([&] { return client->engine->stats().kbps > 0; }, 10s)) << "no received bit rate";
  // The host measures what it sends and shares it on the stats channel.
  EXPECT_TRUE(runLoopUntil(
      [&] {
        const auto& s = host->engine->stats();
        return s.kbps > 0 && s.width == 1920 && s.height == 1080 && s.codec == "H264";
      },
      10s))
      << "host stats " << host->engine->stats().width << "x" << host->engine->stats().height << " "
      << host->engine->stats().kbps << " kbps '" << host->engine->stats().codec << "'";
  // The client's round trip: the host's RTCP figure, passed on with its
  // measurements; a frame rate no screen produces would be a double count.
  EXPECT_TRUE(runLoopUntil([&] { return client->engine->stats().rttMs > 0; }, 20s)) << "no round trip on the client";
  EXPECT_GT(host->engine->stats().rttMs, 0);
  EXPECT_LT(client->engine->stats().fps, 100);
  EXPECT_LT(host->engine->stats().fps, 100);

  // The control channel carried the host's state: its monitors.
  EXPECT_TRUE(runLoopUntil([&] { return !client->engine->screens().empty(); }, 10s))
      << "the host's state never reached the client";
}

TEST_F(RealSessionTest, FilesChannelListsAndDownloadsAHostFileByteExact) {
  connectSession();
  const std::string shared = dir.file("shared");
  g_mkdir_with_parents(shared.c_str(), 0700);
  std::string content;
  // The values run from 0 to 250 and the pattern repeats every 251 bytes (i = 0 gives 7, i = 1
  // gives 38, i = 8 gives 255 % 251 = 4). A piece lost or moved by a distance that is not a
  // multiple of 251 therefore changes the bytes compared at the end.
  for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>((i * 31 + 7) % 251));
  {
    // The inner scope closes the stream, which flushes the file before the host lists its size and
    // sends it.
    std::ofstream out(shared + "/report.bin", std::ios::binary);
    out << content;
  }
  ASSERT_TRUE(runLoopUntil([&] { return client->engine->files() != nullptr; }, 15s));
  auto files = client->engine->files();

  auto listing = files->listRemote(shared);
  auto entries = await(listing, 20s);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "report.bin");
  EXPECT_EQ(entries[0].size, static_cast<std::int64_t>(content.size()));

  auto started = files->download(shared + "/report.bin", content.size());
  // This returns once the download has started, not when it is complete; its xfer identifies the
  // transfer in the polling below.
  FileTransfer transfer = await(started, 20s);
  ASSERT_TRUE(runLoopUntil(
      [&] {
        // The list is read afresh on every pass, since the copy in transfer keeps its early state.
        // A failed transfer also stops the wait, and the byte comparison then reports it without
        // using up the 60 seconds.
        for (const auto& t : files->transfers())
          if (t.xfer == transfer.xfer) return t.status == TransferStatus::done || t.status == TransferStatus::failed;
        return false;
      },
      60s));
  std::ifstream in(downloads + "/report.bin", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got.size(), content.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 200000 bytes.
  EXPECT_TRUE(got == content) << "downloaded bytes differ";
}

TEST_F(RealSessionTest, EndFromTheClientEndsBothSidesAndClosesThePeerConnections) {
  connectSession();
  auto ending = client->engine->end("ended_by_client");
  await(ending, 20s);
  EXPECT_EQ(client->engine->phase(), SessionPhase::ended);
  // The host learns of the ending later than the client. Any final phase stops the wait, so a host
  // that failed instead is reported at once by the exact check that follows.
  ASSERT_TRUE(runLoopUntil([&] { return isFinal(host->engine->phase()); }, 20s));
  EXPECT_EQ(host->engine->phase(), SessionPhase::ended);
  EXPECT_EQ(host->engine->reason().value_or(""), "ended_by_client");
  for (test::RealSessionDevice* d : {host, client}) {
    auto pc = d->pc();
    ASSERT_NE(pc, nullptr);
    EXPECT_TRUE(runLoopUntil([&] { return pc->connectionState() == webrtc::PeerConnectionState::closed; }, 20s))
        << d->name << " " << webrtc::peerConnectionStateName(pc->connectionState());
  }
}

TEST_F(RealSessionTest, RefusedRequestFailsTheClientWithTheHostsReason) {
  // Has to be set before the request goes out.
  pair.refuseRequests = true;
  auto engine = client->engine;
  // The start is not awaited; its outcome is read from the engine's phase and error code.
  spawn(engine->startAsClient("session", host->id, test::RealSessionPair::kPassword, {SessionRight::control}),
        "client: ");
  ASSERT_TRUE(runLoopUntil([&] { return isFinal(engine->phase()); }, 30s)) << toName(engine->phase());
  EXPECT_EQ(engine->phase(), SessionPhase::failed);
  EXPECT_EQ(engine->errorCode().value_or(""), "declined");
  EXPECT_TRUE(client->stack->made.empty()) << "no peer connection for a refused request";
}

TEST_F(RealSessionTest, QualityModeOnTheHostChangesTheEncoderParameters) {
  connectSession();
  ASSERT_TRUE(runLoopUntil([&] { return hostVideoSender() != nullptr; }, 10s));
  struct Case {
    QualityMode mode;
    std::int64_t maxBitrate;
    double maxFramerate;
  };
  // Neighbouring cases differ in both values (25 Mbit/s at 30, 8 Mbit/s at 60, 12 Mbit/s at 30),
  // so parameters left over from the previous mode fail the checks.
  for (const Case& c : {Case{QualityMode::quality, 25'000'000, 30}, Case{QualityMode::fluid, 8'000'000, 60},
                        Case{QualityMode::balanced, 12'000'000, 30}}) {
    auto applying = host->engine->applyQuality(c.mode);
    await(applying, 10s);
    auto params = hostVideoSender()->parameters();
    ASSERT_FALSE(params.encodings.empty()) << toName(c.mode);
    // An unset limit reads as 0 and so fails the comparison.
    EXPECT_EQ(params.encodings[0].maxBitrate.value_or(0), c.maxBitrate) << toName(c.mode);
    EXPECT_EQ(params.encodings[0].maxFramerate.value_or(0), c.maxFramerate) << toName(c.mode);
  }
  EXPECT_TRUE(framesOfSize(1920, 1080)) << "video stops after the parameters change";
}

TEST_F(RealSessionTest, SwitchingTheHostMonitorChangesTheDecodedFrameSize) {
  // The whole X screen first, then its right half as a second monitor.
  host->native->answers["listScreens"] = rt::MethodResult::success(
      rt::List{screenEntry(0, "screen", 0, 1920, true), screenEntry(1, "RIGHT", 960, 960, false)});
  connectSession();
  // The full-size picture has to arrive first, which shows that the session began on monitor 0
  // before the switch.
  ASSERT_TRUE(framesOfSize(1920, 1080));
  auto switching = host->engine->switchScreen(1);
  await(switching, 15s);
  EXPECT_EQ(host->engine->screenIndex(), 1);
  EXPECT_TRUE(framesOfSize(960, 1080)) << "the client never decoded the second monitor";
  ASSERT_FALSE(host->native->callsOf("selectScreen").empty());
  // Only the latest call is compared, so earlier selections do not matter.
  EXPECT_EQ(host->native->callsOf("selectScreen").back(), rt::Value(rt::Map{{"index", std::int64_t{1}}}))
      << "input follows the captured monitor";
}

}  // namespace
}  // namespace vx
