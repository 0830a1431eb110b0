// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a real session on the client: two engines over the real
// GStreamer stack and vexel-server on loopback, the host capturing Xvfb. The
// client with the record right writes the received H.264 to an MP4 file that
// plays back with the session's duration and picture size, and the host is
// told from the start to the end; without the right nothing is written. A
// client program killed while recording leaves a file that plays.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/loop.h"
#include "tests/support/mp4_probe.h"
#include "tests/support/real_session_pair.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopUntil;

class RecordingSessionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) pair.printLog();
  }
  void connectWith(std::vector<SessionRight> rights) {
    test::RealSessionPair::Options options;
    options.requested = rights;
    options.granted = rights;
    ASSERT_TRUE(pair.start(options));
    ASSERT_TRUE(pair.connect());
    ASSERT_TRUE(pair.framesOfSize(1920, 1080)) << "no 1920x1080 frame decoded on the client";
  }
  std::string target() const {
    return pair.downloadsDir + "/vexel-" + std::to_string(g_get_real_time() / 1000) + ".mp4";
  }

  test::RealSessionPair pair;
};

TEST_F(RecordingSessionTest, WithTheRecordRightTheClientRecordsTenSecondsThatPlayBackAtTheSessionsSize) {
  connectWith({SessionRight::control, SessionRight::record});
  auto& client = *pair.client->engine;
  auto& host = *pair.host->engine;
  std::vector<std::string> hostEvents;
  auto sub = host.events().listen([&](SessionEvent e) { hostEvents.emplace_back(sessionEventName(e)); });

  const std::string path = target();
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(await(client.toggleRecording(path)), std::nullopt);
  EXPECT_TRUE(client.recording());
  ASSERT_TRUE(runLoopUntil([&] { return host.remoteRecording(); }, 10s)) << "the host was not told";
  // The mark is up before the first fragment reaches the disk.
  EXPECT_EQ(hostEvents, std::vector<std::string>{"recording_on"});
  test::runLoopFor(10s);
  EXPECT_EQ(await(client.toggleRecording(path), 20s), std::nullopt);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_FALSE(client.recording());
  ASSERT_TRUE(runLoopUntil([&] { return !host.remoteRecording(); }, 10s)) << "the host was not told of the end";
  EXPECT_EQ(hostEvents, (std::vector<std::string>{"recording_on", "recording_off"}));
  EXPECT_EQ(client.recordedFiles(), std::vector<std::string>{path});
  EXPECT_TRUE(client.wasRecorded());
  EXPECT_TRUE(host.wasRecorded());

  std::string width, height;
  auto seconds = test::discovererSeconds(path, &width, &height);
  ASSERT_TRUE(seconds) << "gst-discoverer-1.0 cannot read " << path;
  EXPECT_NEAR(*seconds, wall, wall * 0.1 + 1.0) << "recorded for " << wall << " s (a frame a second on a still screen)";
  EXPECT_EQ(width, "1920");
  EXPECT_EQ(height, "1080");
  auto contents = test::decodeMp4(path);
  EXPECT_TRUE(contents.playable) << contents.error;
  EXPECT_EQ(contents.width, 1920);
  EXPECT_EQ(contents.height, 1080);
  // A still screen sends a frame a second: the last one stands for up to the
  // last second of the recording.
  EXPECT_NEAR(contents.lastFrameSeconds, wall, wall * 0.1 + 1.0);
  EXPECT_GT(contents.frames, 0);
  std::cout << "recorded " << wall << " s: header " << *seconds << " s, " << contents.frames << " frames, "
            << std::filesystem::file_size(path) << " bytes" << std::endl;
}

TEST_F(RecordingSessionTest, WithoutTheRecordRightNothingIsRecordedAndTheHostSeesNoMark) {
  connectWith({SessionRight::control});
  auto& client = *pair.client->engine;
  EXPECT_EQ(await(client.toggleRecording(target())), std::string("not_allowed"));
  EXPECT_FALSE(client.recording());
  test::runLoopFor(500ms);
  EXPECT_FALSE(pair.host->engine->remoteRecording());
  EXPECT_TRUE(std::filesystem::is_empty(pair.downloadsDir));
  EXPECT_FALSE(client.wasRecorded());
}

TEST_F(RecordingSessionTest, AFolderThatIsMissingOrRemovedStopsTheRecordingWithItsReason) {
  connectWith({SessionRight::record});
  auto& client = *pair.client->engine;
  auto& host = *pair.host->engine;
  EXPECT_EQ(await(client.toggleRecording(pair.downloadsDir + "/nowhere/vexel-1.mp4")), std::string("folder_missing"));
  EXPECT_FALSE(client.recording());

  const std::string folder = pair.downloadsDir + "/recordings";
  ASSERT_EQ(g_mkdir(folder.c_str(), 0700), 0);
  std::vector<SessionEvent> events;
  auto sub = client.events().listen([&](SessionEvent e) { events.push_back(e); });
  EXPECT_EQ(await(client.toggleRecording(folder + "/vexel-2.mp4")), std::nullopt);
  ASSERT_TRUE(runLoopUntil([&] { return host.remoteRecording(); }, 10s));
  ASSERT_TRUE(runLoopUntil([&] { return std::filesystem::file_size(folder + "/vexel-2.mp4") > 0; }, 20s));
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(runLoopUntil([&] { return !client.recording(); }, 10s));
  EXPECT_EQ(client.recordingFailure(), std::string("folder_removed"));
  EXPECT_EQ(events, std::vector<SessionEvent>{SessionEvent::recordingFailed});
  EXPECT_TRUE(runLoopUntil([&] { return !host.remoteRecording(); }, 10s)) << "the host still shows the mark";
  // The session goes on and may record again.
  EXPECT_EQ(client.phase(), SessionPhase::connected);
  EXPECT_EQ(await(client.toggleRecording(target())), std::nullopt);
  EXPECT_TRUE(client.recording());
}

std::uintmax_t sizeOf(const std::string& path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

TEST(RecordingKilledClientTest, AClientProgramKilledWhileRecordingLeavesAFileThatPlaysAtTheHostsSize) {
  test::TempDir dir;
  test::ServerProcess server;
  ASSERT_TRUE(server.start({"--db=" + dir.file("vexel.db"), "--listen=127.0.0.1:0"}));
  const std::string url = "ws://127.0.0.1:" + server.baseUrl().substr(server.baseUrl().rfind(':') + 1) + "/v1/ws";
  test::ChildProcess host;
  ASSERT_TRUE(host.start({std::string(VX_BUILD_DIR) + "/tests/test_host_peer", "--server=" + url,
                          std::string("--password=") + test::RealSessionPair::kPassword, "--grant-record"}));
  auto idLine = host.waitForLine("id ", 20s);
  ASSERT_TRUE(idLine) << "the host never registered";
  const std::string path = dir.file("vexel-1.mp4");
  test::ChildProcess client;
  ASSERT_TRUE(client.start({std::string(VX_BUILD_DIR) + "/tests/test_client_peer", "--server=" + url,
                            "--host=" + idLine->substr(3),
                            std::string("--password=") + test::RealSessionPair::kPassword, "--record=" + path}));
  auto started = client.waitForLine("recording ", 60s);
  ASSERT_TRUE(started) << "the client never recorded";
  ASSERT_EQ(*started, "recording started");
  ASSERT_TRUE(runLoopUntil([&] { return sizeOf(path) > 0; }, 20s));
  // Three whole fragments and part of a fourth, then the program dies
  // without finishing anything.
  test::runLoopFor(3500ms);
  ASSERT_TRUE(client.stop(SIGKILL));
  auto contents = test::decodeMp4(path);
  EXPECT_TRUE(contents.playable) << contents.error;
  EXPECT_EQ(contents.width, 1920);
  EXPECT_EQ(contents.height, 1080);
  // The host's screen stands still, so it sends a frame a second: what the
  // killed program had written in whole fragments plays, at least a second.
  EXPECT_GE(contents.frames, 2);
  EXPECT_GE(contents.lastFrameSeconds, 1.0);
  std::cout << "killed after 3.5 s: " << contents.frames << " frames up to " << contents.lastFrameSeconds << " s"
            << std::endl;
}

}  // namespace
}  // namespace vx
