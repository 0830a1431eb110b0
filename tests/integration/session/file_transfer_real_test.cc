// SPDX-License-Identifier: GPL-3.0-or-later
// File transfer between two real engines over the real "files" data channel
// (real vexel-server, GStreamer data channels, session cipher), with the
// host's screen video running: large files both ways byte-exact within the
// receiver's window, a cancelled download resumed from its partial file,
// refusals read off the wire, a damaged frame asked for again, and the sender's pause at 1 MiB buffered. The channels
// are tapped (tests/support/tapped_data_channel.h) to damage a frame, to read the host's answers and to watch the send
// buffer.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/services/files/partial_file.h"
#include "protocol/files/file_frame_codec.h"
#include "tests/support/loop.h"
#include "tests/support/random_file.h"
#include "tests/support/real_session_pair.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopUntil;

constexpr std::uint64_t kMiB = 1048576;

using test::sha256Of;
using test::writeRandomFile;

std::uint64_t fileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

class FileTransferRealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pair.start());
    ASSERT_TRUE(pair.connect());
    ASSERT_TRUE(runLoopUntil([&] { return clientFiles() && hostFiles(); }, 15s)) << "no file service";
    // The video runs during every transfer.
    ASSERT_TRUE(pair.framesOfSize(1920, 1080)) << "no video";
    shared = pair.dir.file("shared");
    g_mkdir_with_parents(shared.c_str(), 0700);
  }

  void TearDown() override {
    if (HasFailure()) pair.printLog();
  }

  std::shared_ptr<FileTransferService> clientFiles() { return pair.client->engine->files(); }
  std::shared_ptr<FileTransferService> hostFiles() { return pair.host->engine->files(); }

  static std::optional<FileTransfer> find(FileTransferService& files, const std::string& xfer) {
    for (const auto& t : files.transfers())
      if (t.xfer == xfer) return t;
    return std::nullopt;
  }
  static bool finished(TransferStatus s) {
    return s == TransferStatus::done || s == TransferStatus::failed || s == TransferStatus::cancelled;
  }
  // Waits for the transfer to end on one side; its last state.
  FileTransfer waitEnd(FileTransferService& files, const std::string& xfer, std::chrono::milliseconds limit) {
    EXPECT_TRUE(runLoopUntil(
        [&] {
          auto t = find(files, xfer);
          return t && finished(t->status);
        },
        limit))
        << "transfer " << xfer << " did not end";
    return find(files, xfer).value_or(FileTransfer{});
  }
  std::optional<FileTransfer> hostTransferFor(const std::string& localPath) {
    for (const auto& t : hostFiles()->transfers())
      if (t.localPath == localPath) return t;
    return std::nullopt;
  }

  FileTransfer download(const std::string& remotePath, std::uint64_t size) {
    auto started = clientFiles()->download(remotePath, size);
    return await(started, 20s);
  }

  test::RealSessionPair pair;
  std::string shared;
};

TEST_F(FileTransferRealTest, TwoHundredMebibyteFilesDownloadAndUploadByteExact) {
  const std::uint64_t size = 200 * kMiB;
  const std::string hostFile = shared + "/host-video.bin";
  const std::string clientFile = pair.dir.file("client-archive.bin");
  writeRandomFile(hostFile, size, 1);
  writeRandomFile(clientFile, size, 2);

  // The receiver's queue never holds more than the window it offers: the
  // sender waits for acknowledgements, however much faster it reads than
  // the receiver writes (without them a fast sender overflows the queue).
  std::size_t clientPeak = 0, hostPeak = 0;
  auto clientSub =
      clientFiles()->observe([&] { clientPeak = std::max(clientPeak, clientFiles()->inboundQueuedBytes()); });
  auto hostSub = hostFiles()->observe([&] { hostPeak = std::max(hostPeak, hostFiles()->inboundQueuedBytes()); });
  const std::size_t bound = FileTransferService::kReceiveWindow + FileTransferService::kReceiveWindow / 64;

  const FileTransfer down = download(hostFile, size);
  FileTransfer end = waitEnd(*clientFiles(), down.xfer, 600s);
  EXPECT_EQ(end.status, TransferStatus::done);
  EXPECT_EQ(end.offset, size);
  EXPECT_EQ(end.resumes, 0) << "a frame was lost on the way: " << end.reason;
  EXPECT_LE(clientPeak, bound);
  EXPECT_EQ(sha256Of(pair.downloadsDir + "/host-video.bin"), sha256Of(hostFile));

  auto uploading = clientFiles()->upload(clientFile, pair.hostDownloadsDir + "/");
  const FileTransfer up = await(uploading, 30s);
  EXPECT_EQ(up.remotePath, pair.hostDownloadsDir + "/client-archive.bin");
  const std::string received = pair.hostDownloadsDir + "/client-archive.bin";
  // Done on the receiving side means flushed to the disk.
  ASSERT_TRUE(runLoopUntil(
      [&] {
        auto t = hostTransferFor(received);
        return t && finished(t->status);
      },
      600s))
      << "the host never finished the upload";
  EXPECT_EQ(hostTransferFor(received)->status, TransferStatus::done);
  EXPECT_EQ(waitEnd(*clientFiles(), up.xfer, 10s).status, TransferStatus::done);
  EXPECT_EQ(sha256Of(received), sha256Of(clientFile));
  EXPECT_LE(hostPeak, bound);
  std::cout << "largest inbound queue: client " << clientPeak << ", host " << hostPeak << " bytes" << std::endl;
}

TEST_F(FileTransferRealTest, CancelledDownloadResumesFromThePartialFile) {
  const std::uint64_t size = 48 * kMiB;
  const std::string hostFile = shared + "/resumable.bin";
  writeRandomFile(hostFile, size, 3);
  const std::string local = pair.downloadsDir + "/resumable.bin";

  const FileTransfer first = download(hostFile, size);
  ASSERT_TRUE(runLoopUntil([&] { return find(*clientFiles(), first.xfer)->offset >= 8 * kMiB; }, 120s));
  auto cancelling = clientFiles()->cancel(first.xfer);
  await(cancelling, 10s);
  EXPECT_EQ(find(*clientFiles(), first.xfer)->status, TransferStatus::cancelled);
  // The host stops sending too.
  EXPECT_EQ(waitEnd(*hostFiles(), first.xfer, 30s).status, TransferStatus::cancelled);
  test::runLoopFor(200ms);  // the receiving file's close finishes on the loop
  const std::string partialFile = PartialFile::pathFor(local, hostFile, size);
  const std::uint64_t partial = fileSize(partialFile);
  ASSERT_GE(partial, 8 * kMiB);
  ASSERT_LT(partial, size);
  EXPECT_EQ(sha256Of(partialFile), sha256Of(hostFile, partial)) << "the partial file is not a prefix of the source";
  EXPECT_FALSE(g_file_test(local.c_str(), G_FILE_TEST_EXISTS)) << "named as the target before it was complete";

  const FileTransfer second = download(hostFile, size);
  EXPECT_EQ(second.offset, partial) << "the download did not resume at the partial file's end";
  FileTransfer end = waitEnd(*clientFiles(), second.xfer, 300s);
  EXPECT_EQ(end.status, TransferStatus::done);
  EXPECT_EQ(sha256Of(local), sha256Of(hostFile));
}

// The host's control messages on the files channel as the client receives
// them, decrypted with a copy of the session key.
class HostFilesMessages {
 public:
  explicit HostFilesMessages(test::RealSessionPair& pair) : cipher_(pair.clientCipherCopy()) {
    auto channel = pair.clientChannel("files");
    if (!channel || !cipher_) return;
    sub_ = channel->messages().listen([this](const std::vector<std::uint8_t>& frame) {
      try {
        auto decoded = FileFrameCodec::decode(cipher_->decrypt(frame));
        if (const Json* m = std::get_if<Json>(&decoded)) messages.push_back(*m);
      } catch (const std::exception&) {
      }
    });
  }
  bool ready() const { return sub_.active(); }
  std::optional<Json> forXfer(const std::string& xfer) const {
    for (const auto& m : messages)
      if (m.value("xfer", "") == xfer) return m;
    return std::nullopt;
  }
  std::vector<Json> messages;

 private:
  std::unique_ptr<SessionCipher> cipher_;
  Subscription sub_;
};

TEST_F(FileTransferRealTest, MissingFilesAndAnnouncementsAboveFourGibibytesAreRefused) {
  HostFilesMessages fromHost(pair);
  ASSERT_TRUE(fromHost.ready());

  // A missing file: the host answers "cancel" with "not_found".
  const FileTransfer missing = download(shared + "/no-such-file.bin", 10);
  EXPECT_EQ(waitEnd(*clientFiles(), missing.xfer, 20s).status, TransferStatus::cancelled);
  ASSERT_TRUE(fromHost.forXfer(missing.xfer));
  EXPECT_EQ(*fromHost.forXfer(missing.xfer), (Json{{"t", "cancel"}, {"xfer", missing.xfer}, {"reason", "not_found"}}));

  // Sparse local files: exactly 4 GiB is accepted by the host, one byte
  // more is refused before anything is sent.
  struct Case {
    std::uint64_t size;
    bool accepted;
  };
  for (const Case& c : {Case{4096 * kMiB, true}, Case{4096 * kMiB + 1, false}}) {
    SCOPED_TRACE(c.size);
    const std::string sparse = pair.dir.file("sparse-" + std::to_string(c.size) + ".bin");
    {
      std::ofstream(sparse, std::ios::binary);
    }
    ASSERT_EQ(::truncate(sparse.c_str(), static_cast<off_t>(c.size)), 0);
    const std::size_t before = clientFiles()->transfers().size();
    auto uploading = clientFiles()->upload(sparse, pair.hostDownloadsDir);
    if (c.accepted) {
      const FileTransfer t = await(uploading, 30s);
      EXPECT_EQ(t.status, TransferStatus::running);
      auto cancelling = clientFiles()->cancel(t.xfer);
      await(cancelling, 10s);
      EXPECT_EQ(waitEnd(*hostFiles(), t.xfer, 30s).status, TransferStatus::cancelled);
    } else {
      try {
        await(uploading, 10s);
        ADD_FAILURE() << "an upload above 4 GiB started";
      } catch (const FileTransferError& e) {
        EXPECT_STREQ(e.what(), "file too large");
      }
      EXPECT_EQ(clientFiles()->transfers().size(), before) << "nothing is announced";
    }
  }

  // A peer that announces more than 4 GiB anyway gets "too_large".
  auto cipher = pair.clientCipherCopy();
  const std::string xfer = "5b0f3c1e-8d2a-4c6b-9e7f-0a1b2c3d4e5f";
  const Json put{
      {"t", "put"}, {"xfer", xfer}, {"path", pair.hostDownloadsDir + "/huge.bin"}, {"size", 4096 * kMiB + 1}};
  auto sending = pair.clientChannel("files")->send(cipher->encrypt(FileFrameCodec::encodeControl(put)));
  await(sending, 5s);
  ASSERT_TRUE(runLoopUntil([&] { return fromHost.forXfer(xfer).has_value(); }, 20s)) << "no answer to the put";
  EXPECT_EQ(*fromHost.forXfer(xfer), (Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", "too_large"}}));
  EXPECT_FALSE(g_file_test((pair.hostDownloadsDir + "/huge.bin").c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(FileTransferRealTest, ADamagedChunkIsDroppedAndTheDownloadAsksForTheRestByItself) {
  const std::uint64_t size = 12 * kMiB;
  const std::string hostFile = shared + "/damaged.bin";
  writeRandomFile(hostFile, size, 4);
  auto tap = pair.hostChannel("files");
  ASSERT_NE(tap, nullptr);
  // The host's 20th chunk frame gets one bit flipped on its way out.
  int chunks = 0;
  tap->onSend = [&](std::vector<std::uint8_t>& frame) {
    if (frame.size() > 60000 && ++chunks == 20) frame[100] ^= 0x01;
    return true;
  };

  const FileTransfer t = download(hostFile, size);
  FileTransfer end = waitEnd(*clientFiles(), t.xfer, 120s);
  EXPECT_TRUE(pair.logs.contains("files frame rejected: ")) << "the damaged frame was not rejected";
  EXPECT_TRUE(pair.logs.contains("files transfer resuming: incomplete"));
  EXPECT_EQ(end.status, TransferStatus::done) << end.reason;
  EXPECT_EQ(end.resumes, 1);
  const std::string local = pair.downloadsDir + "/damaged.bin";
  EXPECT_EQ(sha256Of(local), sha256Of(hostFile)) << "a hole or a repeat in the received file";
  EXPECT_FALSE(g_file_test(PartialFile::pathFor(local, hostFile, size).c_str(), G_FILE_TEST_EXISTS));
}

TEST_F(FileTransferRealTest, TheSenderWaitsWhileMoreThanOneMebibyteIsBuffered) {
  const std::uint64_t size = 64 * kMiB;
  const std::string hostFile = shared + "/buffered.bin";
  writeRandomFile(hostFile, size, 5);
  auto tap = pair.hostChannel("files");
  ASSERT_NE(tap, nullptr);
  // Only chunks count: the "done" frame right after the last chunk goes out
  // whatever is buffered (it is a control frame, not file data).
  tap->watchBufferedAbove(FileTransferService::kBufferedHighWater, 1024);

  const FileTransfer t = download(hostFile, size);
  EXPECT_EQ(waitEnd(*clientFiles(), t.xfer, 300s).status, TransferStatus::done);
  std::cout << "host files channel: " << tap->sends() << " frames, at most " << tap->maxBufferedSeen()
            << " bytes buffered, " << tap->readsAboveThreshold() << " checks above 1 MiB" << std::endl;
  EXPECT_GT(tap->readsAboveThreshold(), 0u) << "the buffer never filled: back-pressure was not exercised";
  EXPECT_LE(tap->maxBufferedAtSend(), FileTransferService::kBufferedHighWater)
      << "a chunk was queued while more than 1 MiB was buffered";
  EXPECT_EQ(sha256Of(pair.downloadsDir + "/buffered.bin"), sha256Of(hostFile));
}

}  // namespace
}  // namespace vx
