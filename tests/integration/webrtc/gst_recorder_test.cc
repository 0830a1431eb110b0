// SPDX-License-Identifier: GPL-3.0-or-later
// The GStreamer recorder over a synthetic H.264 stream (videotestsrc through
// x264enc and the parser the received video passes): a process killed while
// recording leaves a file that plays up to its last fragment, a new picture
// size starts the next numbered file, and a full disk stops the recording
// with "disk_full" and leaves the part written playable.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/services/webrtc/gst/gst_encoded_tap.h"
#include "app/services/webrtc/gst/gst_recorder.h"
#include "tests/support/loop.h"
#include "tests/support/mp4_probe.h"
#include "tests/support/temp_dir.h"

namespace vx::webrtc::gst {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopUntil;

// videotestsrc ! capsfilter ! x264enc ! h264parse ! fakesink, playing.
class SyntheticVideo {
 public:
  explicit SyntheticVideo(const char* pattern = "ball", int kbps = 2000) {
    gst_init(nullptr, nullptr);
    const std::string description = std::string("videotestsrc is-live=true pattern=") + pattern +
                                    " ! capsfilter name=size caps=video/x-raw,width=640,height=360,framerate=30/1"
                                    " ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=60 bitrate=" +
                                    std::to_string(kbps) + " ! h264parse name=parse ! fakesink sync=false";
    pipeline_ = gst_parse_launch(description.c_str(), nullptr);
    GstElement* parse = gst_bin_get_by_name(GST_BIN(pipeline_), "parse");
    tap = GstEncodedTap::install(parse);
    gst_object_unref(parse);
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  }
  ~SyntheticVideo() {
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
  }
  void resize(int w, int h) {
    GstElement* size = gst_bin_get_by_name(GST_BIN(pipeline_), "size");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, w, "height", G_TYPE_INT, h, "framerate",
                                        GST_TYPE_FRACTION, 30, 1, nullptr);
    g_object_set(size, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_object_unref(size);
  }

  std::shared_ptr<GstEncodedTap> tap;

 private:
  GstElement* pipeline_ = nullptr;
};

std::uintmax_t sizeOf(const std::string& path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

TEST(GstRecorderDeathTest, AProcessKilledWhileRecordingLeavesAFileThatPlaysToItsLastFragment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start: it writes into the
  // parent's folder, named in the environment it inherits.
  test::TempDir dir;
  const char* inherited = getenv("VX_TEST_RECORDING_DIR");
  const std::string folder = inherited ? inherited : dir.path();
  setenv("VX_TEST_RECORDING_DIR", folder.c_str(), 1);
  const std::string path = folder + "/vexel-1.mp4";
  EXPECT_EXIT(
      {
        SyntheticVideo video;
        auto recorder = GstRecorder::create(video.tap);
        recorder->start(path);
        // Three seconds: three fragments on disk; then the process dies with
        // no end of stream and no index written.
        test::runLoopFor(3500ms);
        _exit(sizeOf(path) > 0 ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
  auto contents = test::decodeMp4(path);
  EXPECT_TRUE(contents.playable) << contents.error;
  EXPECT_EQ(contents.width, 640);
  EXPECT_EQ(contents.height, 360);
  // At least the two whole fragments before the last second.
  EXPECT_GE(contents.frames, 60);
  EXPECT_GE(contents.lastFrameSeconds, 2.0);
}

TEST(GstRecorderTest, ANewPictureSizeFinishesTheFileAndStartsTheNextNumberedOne) {
  test::TempDir dir;
  SyntheticVideo video;
  auto recorder = GstRecorder::create(video.tap);
  recorder->start(dir.file("vexel-5.mp4"));
  ASSERT_TRUE(runLoopUntil([&] { return sizeOf(dir.file("vexel-5.mp4")) > 0; }, 20s));
  test::runLoopFor(1500ms);
  video.resize(320, 180);
  ASSERT_TRUE(runLoopUntil([&] { return recorder->files().size() == 2; }, 20s)) << "no second file";
  test::runLoopFor(1500ms);
  await(recorder->stop());
  ASSERT_EQ(recorder->files(), (std::vector<std::string>{dir.file("vexel-5.mp4"), dir.file("vexel-5-2.mp4")}));
  EXPECT_EQ(dir.mode("vexel-5.mp4"), 0600) << "another person's screen: readable by this user only";
  EXPECT_EQ(dir.mode("vexel-5-2.mp4"), 0600);
  struct Expected {
    std::string file;
    int width, height;
  };
  for (const auto& e : {Expected{"vexel-5.mp4", 640, 360}, Expected{"vexel-5-2.mp4", 320, 180}}) {
    auto contents = test::decodeMp4(dir.file(e.file));
    EXPECT_TRUE(contents.playable) << e.file << ": " << contents.error;
    EXPECT_EQ(contents.width, e.width) << e.file;
    EXPECT_EQ(contents.height, e.height) << e.file;
    EXPECT_GT(contents.frames, 15) << e.file;
    auto seconds = test::discovererSeconds(dir.file(e.file));
    EXPECT_TRUE(seconds && *seconds > 0.5) << e.file << " has no duration in its header";
  }
}

TEST(GstRecorderTest, AFullDiskStopsTheRecordingWithDiskFullAndThePartWrittenPlays) {
  test::TempDir dir;
  const std::string mountPoint = dir.file("small");
  std::filesystem::create_directory(mountPoint);
  ASSERT_EQ(mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1200k"), 0)
      << "a 1.2 MB tmpfs is needed (the tests run as root): " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  {
    SyntheticVideo video("snow", 6000);
    auto recorder = GstRecorder::create(video.tap);
    std::vector<std::string> failures;
    auto sub = recorder->failures().listen([&](const std::string& code) { failures.push_back(code); });
    recorder->start(mountPoint + "/vexel-9.mp4");
    ASSERT_TRUE(runLoopUntil([&] { return !failures.empty(); }, 30s)) << "the disk never filled";
    EXPECT_EQ(failures, std::vector<std::string>{"disk_full"});
    await(recorder->stop());  // nothing more to do, and no second report
    test::runLoopFor(200ms);
    EXPECT_EQ(failures.size(), 1u);
  }
  auto contents = test::decodeMp4(mountPoint + "/vexel-9.mp4");
  EXPECT_GT(contents.frames, 0) << contents.error;
  EXPECT_EQ(contents.width, 640);
}

}  // namespace
}  // namespace vx::webrtc::gst
