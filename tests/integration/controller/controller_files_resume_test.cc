// SPDX-License-Identifier: GPL-3.0-or-later
// Two controllers on the real vexel-server with the real GStreamer stack: a
// download cut short by the end of its session resumes from its partial
// file in the next session to the same peer, without anyone asking again,
// and arrives byte-exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/services/files/partial_file.h"
#include "app/services/webrtc/gst/gst_webrtc_stack.h"
#include "tests/integration/controller/controller_fixture.h"
#include "tests/support/files_test_peers.h"

namespace vx::test {
namespace {

constexpr std::uint64_t kMiB = 1048576;

// The bytes of a file from `from` to its end (or `count` of them).
std::string bytesOf(const std::string& path, std::uint64_t from, std::uint64_t count = UINT64_MAX) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::string out;
  std::vector<char> buf(65536);
  while (count > 0 && in) {
    in.read(buf.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(buf.size(), count)));
    const auto n = static_cast<std::uint64_t>(in.gcount());
    if (n == 0) break;
    out.append(buf.data(), n);
    count -= n;
  }
  return out;
}

std::shared_ptr<SessionEngine> connectWithFiles(Device& client, Device& host) {
  auto engine = await(client->sessions().connectTo(host->identity().vxId(), "unattended-pass", "session",
                                                   std::vector<SessionRight>{SessionRight::files}));
  EXPECT_TRUE(
      runLoopUntil([&] { return engine->phase() == SessionPhase::connected || isFinal(engine->phase()); }, 60s));
  EXPECT_TRUE(runLoopUntil([&] { return engine->files() != nullptr; }, 15s)) << "no files channel";
  return engine;
}

TEST_F(ControllerServerTest, ADownloadCutByTheSessionsEndResumesInTheNextSessionToThatPeer) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server";
  Device host("host", server, std::make_shared<webrtc::gst::GstWebRtcStack>());
  Device client("client", server, std::make_shared<webrtc::gst::GstWebRtcStack>());
  host.reportOneMonitor();
  await(host->setPermanentPassword(std::string("unattended-pass")));
  const std::uint64_t size = 32 * kMiB;
  const std::string source = host.dir.file("served.bin");
  writeRandomFile(source, size, 41);

  auto first = connectWithFiles(client, host);
  ASSERT_EQ(first->phase(), SessionPhase::connected) << first->errorCode().value_or("");
  const FileTransfer started = await(first->files()->download(source, size), 20s);
  ASSERT_TRUE(runLoopUntil([&] { return first->files()->transfers().back().offset >= 4 * kMiB; }, 180s));
  await(first->end("ended_by_client"), 15s);
  ASSERT_TRUE(runLoopUntil([&] { return client->sessions().history().size() == 1; }, 15s));
  const std::string partial = PartialFile::pathFor(started.localPath, source, size);
  ASSERT_TRUE(g_file_test(partial.c_str(), G_FILE_TEST_EXISTS)) << "the cut download left no partial file";
  // A mark in the partial file: a resumed download keeps it, one that
  // started over would not.
  const std::uint64_t kept = bytesOf(partial, 0).size();
  ASSERT_GT(kept, 1000u);
  {
    std::fstream f(partial, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(1000);
    f.put('\x5a' ^ bytesOf(source, 1000, 1)[0]);
  }
  const std::string markedPrefix = bytesOf(partial, 0);

  auto second = connectWithFiles(client, host);
  ASSERT_EQ(second->phase(), SessionPhase::connected) << second->errorCode().value_or("");
  ASSERT_TRUE(runLoopUntil([&] { return !second->files()->transfers().empty(); }, 20s))
      << "the next session did not ask for the download again";
  EXPECT_EQ(second->files()->transfers().front().remotePath, source);
  EXPECT_TRUE(runLoopUntil(
      [&] {
        const auto& t = second->files()->transfers().front();
        return t.status != TransferStatus::running && t.status != TransferStatus::pending;
      },
      300s))
      << "still at " << second->files()->transfers().front().offset << " of " << size;
  EXPECT_EQ(second->files()->transfers().front().status, TransferStatus::done);
  EXPECT_EQ(bytesOf(started.localPath, 0, kept), markedPrefix) << "it started over instead of resuming";
  EXPECT_TRUE(bytesOf(started.localPath, kept) == bytesOf(source, kept)) << "the rest is not the source's";
  await(second->end("ended_by_client"), 15s);
}

}  // namespace
}  // namespace vx::test
