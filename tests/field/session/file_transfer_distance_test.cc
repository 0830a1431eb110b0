// SPDX-License-Identifier: GPL-3.0-or-later
// A download across distance: the host (test_host_peer) in a network
// namespace at the far end of a shaped link (round trip, 1 % loss each way;
// tests/support/shaped_link.h), the signaling server and the client engine
// in this process's namespace at the near end. The host reaches the server
// across the link (not loopback, so TLS with a certificate made here). The
// file arrives byte-exact: its SHA-256 on the host's side, computed in the
// far namespace, equals the received file's.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/distant_session.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/random_file.h"
#include "tests/support/shaped_link.h"
#include "tests/support/temp_dir.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1048576;

struct Distance {
  const char* name;
  int roundTripMs;
  double lossPercent;
  std::uint64_t sizeMiB;
};

class FileTransferDistanceTest : public ::testing::TestWithParam<Distance> {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "the host captures an X server's screen";
    ASSERT_EQ(ShapedLink::missingPrerequisite(), "");
    ShapedLink::Options options;
    options.shape.roundTripMs = GetParam().roundTripMs;
    options.shape.lossPercent = GetParam().lossPercent;
    link = std::make_unique<ShapedLink>(options);
    ASSERT_TRUE(link->ok()) << link->failure();
  }

  void TearDown() override {
    if (HasFailure()) {
      for (const auto& line : logs.lines()) std::cout << "client: " << line << std::endl;
      if (session)
        for (const auto& line : session->host().lines()) std::cout << "host: " << line << std::endl;
    }
    session.reset();
    link.reset();
  }

  // Writes the payload, connects across the link and starts its download.
  void startDownload() {
    size = GetParam().sizeMiB * kMiB;
    source = dir.file("payload.bin");
    writeRandomFile(source, size);
    session = std::make_unique<DistantSession>(*link, dir.path());
    ASSERT_EQ(session->connect(), "");
    auto starting = session->engine().files()->download(source, size);
    started = await(starting, 30s);
  }
  // True once the download is no longer pending or running.
  bool ended(std::chrono::seconds limit) {
    return runLoopUntil(
        [&] {
          auto t = session->transfer(started.xfer);
          return !t || (t->status != TransferStatus::running && t->status != TransferStatus::pending);
        },
        limit);
  }

  std::uint64_t size = 0;
  std::string source;
  FileTransfer started;
  LogCapture logs;
  TempDir dir;
  std::unique_ptr<ShapedLink> link;
  std::unique_ptr<DistantSession> session;
};

TEST_P(FileTransferDistanceTest, ADownloadAcrossTheLinkArrivesByteExact) {
  ASSERT_NO_FATAL_FAILURE(startDownload());
  const std::int64_t t0 = g_get_monotonic_time();
  // Generous: a few times what today's window gives at this distance.
  ASSERT_TRUE(ended(240s)) << "still running at " << session->transfer(started.xfer)->offset << " of " << size
                           << " bytes";
  const double seconds = (g_get_monotonic_time() - t0) / 1e6;
  const auto end = session->transfer(started.xfer);
  ASSERT_TRUE(end);
  ASSERT_EQ(end->status, TransferStatus::done) << toName(end->status);
  std::printf("%s: %llu MiB in %.1f s (%.2f MiB/s)\n", GetParam().name,
              static_cast<unsigned long long>(GetParam().sizeMiB), seconds, GetParam().sizeMiB / seconds);

  // The host's digest, computed on its own side of the link.
  gchar* out = nullptr;
  gint status = -1;
  const std::string command = link->farShell("sha256sum " + source);
  ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), &out, nullptr, &status, nullptr));
  const std::string hostSum = std::string(out ? out : "").substr(0, 64);
  g_free(out);
  EXPECT_EQ(sha256Of(session->downloads() + "/payload.bin"), hostSum);
  EXPECT_EQ(hostSum, sha256Of(source));
}

// Sizes chosen so each case stays well under its time-out at today's window
// (docs/performance.md, "File transfer at distance").
INSTANTIATE_TEST_SUITE_P(Links, FileTransferDistanceTest,
                         ::testing::Values(Distance{"rtt50_loss1", 50, 1.0, 16}, Distance{"rtt150_loss1", 150, 1.0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 10 s cut of the link in the middle of a download: the transfer goes on
// by itself once the link is back (the association recovers, or the
// download asks again from its partial file) and arrives byte-exact.
class FileTransferCutTest : public FileTransferDistanceTest {};

TEST_P(FileTransferCutTest, ATenSecondCutInTheMiddleIsOutlivedWithoutAClick) {
  ASSERT_NO_FATAL_FAILURE(startDownload());
  ASSERT_TRUE(runLoopUntil([&] { return session->transfer(started.xfer)->offset >= size / 3; }, 120s));
  ASSERT_TRUE(link->cut());
  runLoopFor(10s);
  const std::uint64_t atRestore = session->transfer(started.xfer)->offset;
  ASSERT_TRUE(link->restore());
  const std::int64_t t0 = g_get_monotonic_time();
  ASSERT_TRUE(ended(240s)) << "still running at " << session->transfer(started.xfer)->offset << " of " << size
                           << " bytes";
  const auto end = session->transfer(started.xfer);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, TransferStatus::done) << toName(end->status) << " " << end->reason;
  std::printf("%s: cut at %llu bytes, done %.1f s after the link came back, %d resumption(s)\n", GetParam().name,
              static_cast<unsigned long long>(atRestore), (g_get_monotonic_time() - t0) / 1e6, end->resumes);
  EXPECT_EQ(sha256Of(session->downloads() + "/payload.bin"), sha256Of(source));
}

INSTANTIATE_TEST_SUITE_P(Links, FileTransferCutTest, ::testing::Values(Distance{"rtt50", 50, 0.0, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::test
