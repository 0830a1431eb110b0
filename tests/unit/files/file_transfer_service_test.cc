// SPDX-License-Identifier: GPL-3.0-or-later
// Two FileTransferServices talking through a fake channel pair with real
// session ciphers: the client browses, downloads and uploads; the host
// serves.
#include "app/services/files/file_transfer_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/services/files/file_listing.h"
#include "app/services/files/partial_file.h"
#include "base/errors.h"
#include "tests/support/files_test_peers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint64_t k4GiB = 4294967296ULL;

class FileTransferPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(tmp_.file("downloads").c_str(), 0755);
    ::mkdir(tmp_.file("served").c_str(), 0755);
    client_ = FileTransferService::create(peers_.clientChannel, peers_.clientFrameCipher(), true,
                                          [this] { ++clientDone_; }, {downloads(), tmp_.file("documents")});
    // The host's own directories are not created; uploads go to the path the client names, here
    // below served/.
    host_ = FileTransferService::create(peers_.hostChannel, peers_.hostFrameCipher(), true, [this] { ++hostDone_; },
                                        {tmp_.file("host_downloads"), tmp_.file("host_documents")});
  }
  void TearDown() override {
    // Both services are disposed before the posted tasks run, so neither acts on frames the other
    // still had under way.
    client_->dispose();
    host_->dispose();
    sched_->runPosted();
  }

  std::string downloads() const { return tmp_.file("downloads"); }
  std::string served(const std::string& name) const { return tmp_.file("served/" + name); }

  template <typename T>
  T run(Task<T> task) {
    return test::awaitPumped(*sched_, task);
  }
  // Throws (failing the test at once) when pred does not come true.
  void pumpUntil(const std::function<bool()>& pred) {
    if (!test::pumpUntil(*sched_, pred, std::chrono::seconds(30))) throw std::runtime_error("condition never held");
  }
  static const FileTransfer& only(const FileTransferService& s) {
    if (s.transfers().size() != 1) throw std::runtime_error("expected one transfer");
    return s.transfers().front();
  }
  static const FileTransfer& byId(const FileTransferService& s, const std::string& xfer) {
    for (const auto& t : s.transfers())
      if (t.xfer == xfer) return t;
    throw std::runtime_error("no transfer " + xfer);
  }
  static bool has(const FileTransferService& s, const std::string& xfer) {
    for (const auto& t : s.transfers())
      if (t.xfer == xfer) return true;
    return false;
  }
  static bool ended(const FileTransfer& t) {
    return t.status != TransferStatus::pending && t.status != TransferStatus::running;
  }
  // Like pumpUntil, with the virtual clock moving on in steps (resumptions
  // and stall checks wait on it).
  void pumpAdvancing(const std::function<bool()>& pred,
                     std::chrono::milliseconds step = std::chrono::milliseconds(250)) {
    for (int i = 0; i < 2000; ++i) {
      if (test::pumpUntil(*sched_, pred, std::chrono::milliseconds(20))) return;
      sched_->advance(step);
    }
    throw std::runtime_error("condition never held");
  }
  // Drops the host's chunk frames whose (1-based) number `drop` says to.
  void dropHostChunks(std::function<bool(int)> drop) {
    auto count = std::make_shared<int>(0);
    peers_.hostChannel->setTap([count, drop](const Bytes& f) -> std::optional<Bytes> {
      if (f.size() < 1000) return f;  // control frames are smaller than any chunk here
      return drop(++*count) ? std::nullopt : std::optional<Bytes>(f);
    });
  }
  // The host's pump stops (its channel looks full) once it has sent `frames`
  // frames; returns a function that lets it go on.
  std::function<void()> pauseHostAfter(int frames) {
    auto channel = peers_.hostChannel.get();
    auto count = std::make_shared<int>(0);
    channel->setTap([channel, count, frames](const Bytes& f) -> std::optional<Bytes> {
      if (++*count == frames) channel->setBufferedAmount(5 * kMiB);
      return f;
    });
    return [channel] {
      channel->setTap({});
      channel->setBufferedAmount(0);
    };
  }

  ScopedVirtualScheduler sched_;
  test::TempDir tmp_;
  // Both services use these channels, so peers_ is declared before them and destroyed after them.
  test::FilesTestPeers peers_;
  std::shared_ptr<FileTransferService> client_;
  std::shared_ptr<FileTransferService> host_;
  int clientDone_ = 0;  // files put in place on each side
  int hostDone_ = 0;
};

TEST_F(FileTransferPairTest, DownloadArrivesByteExactInFullSizeFramesAndIsReportedOnce) {
  // 3158073 bytes: 48 full chunks of 65483 and a rest of 14889, so full-size frames and a short
  // last one both occur.
  const std::uint64_t size = 3 * kMiB + 12345;
  test::writeRandomFile(served("big.bin"), size, 1);
  int notifications = 0;
  auto sub = client_->observe([&] { ++notifications; });

  // download() returns a copy of the record at the start, not at the end of the transfer. started
  // keeps offset 0 and status running, and later states must be read from the service.
  const FileTransfer started = run(client_->download(served("big.bin"), size));
  EXPECT_EQ(started.direction, TransferDirection::download);
  EXPECT_EQ(started.name, "big.bin");
  EXPECT_EQ(started.localPath, downloads() + "/big.bin");
  EXPECT_EQ(started.remotePath, served("big.bin"));
  EXPECT_EQ(started.status, TransferStatus::running);
  EXPECT_EQ(started.offset, 0u);
  ASSERT_TRUE(FileFrameCodec::uuidBytes(started.xfer));

  pumpUntil([&] { return ended(only(*client_)); });
  EXPECT_EQ(only(*client_).status, TransferStatus::done);
  EXPECT_EQ(only(*client_).offset, size);
  EXPECT_EQ(test::sha256OfFile(started.localPath), test::sha256OfFile(served("big.bin")));
  EXPECT_EQ(clientDone_, 1);
  EXPECT_EQ(hostDone_, 0);
  EXPECT_GT(notifications, 10);

  // The host records the same transfer from its own side: it sends, so the direction is upload,
  // and it holds no path for the client's copy.
  const FileTransfer& sent = only(*host_);
  EXPECT_EQ(sent.xfer, started.xfer);
  EXPECT_EQ(sent.direction, TransferDirection::upload);
  EXPECT_EQ(sent.remotePath, "");
  EXPECT_EQ(sent.localPath, served("big.bin"));
  EXPECT_EQ(sent.status, TransferStatus::done);
  // Chunks fill the channel's message limit exactly and never exceed it.
  std::size_t largest = 0;
  for (const auto& f : peers_.hostChannel->sent()) largest = std::max(largest, f.size());
  // 65483 bytes of data and 53 bytes of frame overhead make 65536.
  EXPECT_EQ(largest, 65536u);
}

TEST_F(FileTransferPairTest, UploadArrivesByteExactInTheRemoteDirectory) {
  const std::uint64_t size = 2 * kMiB + 777;
  test::writeRandomFile(tmp_.file("up.bin"), size, 2);

  // The trailing slash must not be doubled in the remote path.
  const FileTransfer started = run(client_->upload(tmp_.file("up.bin"), tmp_.file("served") + "/"));
  EXPECT_EQ(started.remotePath, served("up.bin"));
  EXPECT_EQ(started.direction, TransferDirection::upload);
  EXPECT_EQ(started.size, size);
  EXPECT_EQ(started.status, TransferStatus::running);

  // Waits for both sides, because sender and receiver need not reach their final state at the same
  // moment.
  pumpUntil([&] { return ended(only(*host_)) && ended(only(*client_)); });
  EXPECT_EQ(only(*client_).status, TransferStatus::done);
  EXPECT_EQ(only(*host_).status, TransferStatus::done);
  EXPECT_EQ(only(*host_).localPath, served("up.bin"));
  EXPECT_EQ(only(*host_).direction, TransferDirection::download);
  EXPECT_EQ(test::sha256OfFile(served("up.bin")), test::sha256OfFile(tmp_.file("up.bin")));
  EXPECT_EQ(hostDone_, 1);
}

// A partial file belongs to one combination of target, remote path and size, all of which go into
// its name. One of 10 bytes resumes at 10. One of 150 bytes is longer than the 100-byte file and
// is discarded, so the offset is 0. Partials of another path or size have other names and are not
// picked up.
TEST_F(FileTransferPairTest, DownloadResumesOnlyAPartialFileOfTheSameTransfer) {
  test::writeRandomFile(served("r.bin"), 100, 3);
  const std::string remote = tmp_.read("served/r.bin");
  const std::string target = downloads() + "/r.bin";
  const std::string ownPartial = PartialFile::pathFor(target, served("r.bin"), 100);
  struct Case {
    std::string name;
    std::string partialPath;  // written before the download ("" for none)
    std::size_t partialLength;
    std::uint64_t expectedOffset;
  };
  const Case cases[] = {
      {"own partial of 10 bytes", ownPartial, 10, 10},
      {"own partial of 99 bytes", ownPartial, 99, 99},
      {"own partial that is not shorter", ownPartial, 150, 0},
      {"partial of another remote file", PartialFile::pathFor(target, served("other/r.bin"), 100), 10, 0},
      {"partial of another size", PartialFile::pathFor(target, served("r.bin"), 120), 10, 0},
      {"no partial", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a clean start; remove() merely returns false when there is no such file.
    std::filesystem::remove(ownPartial);
    // Whatever file already has the name is left alone until the new one is complete.
    tmp_.write("downloads/r.bin", "an older file of the same name, longer than ten bytes");
    if (!c.partialPath.empty()) {
      // The stream is a temporary and closes at the end of this statement, so the bytes are on
      // disk before the download looks. Short partials hold the true beginning of the file; the z
      // bytes of the long one would show up in the result if any were kept.
      std::ofstream(c.partialPath, std::ios::binary)
          << (c.partialLength < remote.size() ? remote.substr(0, c.partialLength) : std::string(c.partialLength, 'z'));
    }
    // Holds the transfer before its first chunk, so that the older file can be checked while the
    // download is still running.
    auto resume = pauseHostAfter(1);  // "meta" only
    const FileTransfer t = run(client_->download(served("r.bin"), 100));
    EXPECT_EQ(t.offset, c.expectedOffset);
    // The host must have taken the request before it is released, otherwise the pause might not
    // have come into effect yet.
    pumpUntil([&] { return has(*host_, t.xfer); });
    EXPECT_EQ(tmp_.read("downloads/r.bin"), "an older file of the same name, longer than ten bytes");
    resume();
    pumpUntil([&] { return ended(byId(*client_, t.xfer)); });
    EXPECT_EQ(byId(*client_, t.xfer).status, TransferStatus::done);
    EXPECT_EQ(tmp_.read("downloads/r.bin"), remote);
    EXPECT_FALSE(std::filesystem::exists(ownPartial)) << "renamed into place";
  }
}

TEST_F(FileTransferPairTest, AFailedDownloadLeavesAnExistingFileOfThatNameAsItWas) {
  test::writeRandomFile(served("k.bin"), 3 * kMiB, 9);
  tmp_.write("downloads/k.bin", "keep me");
  // Stops at 3 * 65483 = 196449 bytes, well short of the 3 MiB, so the cancel is certain to hit an
  // unfinished download.
  auto resume = pauseHostAfter(4);  // "meta" and three chunks
  const FileTransfer t = run(client_->download(served("k.bin"), 3 * kMiB));
  pumpUntil([&] { return byId(*client_, t.xfer).offset == 3 * FileFrameCodec::kMaxChunkData; });
  run(client_->cancel(t.xfer));
  resume();
  EXPECT_EQ(tmp_.read("downloads/k.bin"), "keep me");
  // The partial file survives the cancel with every byte received so far, which is what a later
  // download resumes from.
  EXPECT_EQ(std::filesystem::file_size(PartialFile::pathFor(t.localPath, served("k.bin"), 3 * kMiB)),
            3 * FileFrameCodec::kMaxChunkData);
}

TEST_F(FileTransferPairTest, UploadResumesWhereTheReceiversPartialFileEnds) {
  test::writeRandomFile(tmp_.file("u.bin"), 100, 4);
  const std::string whole = tmp_.read("u.bin");
  tmp_.write("served/u.bin", "an older u.bin");
  // An upload has no separate source path in the partial's name; the target path takes both
  // places, as the receiving side computes it.
  std::ofstream(PartialFile::pathFor(served("u.bin"), served("u.bin"), 100), std::ios::binary) << whole.substr(0, 10);
  const FileTransfer t = run(client_->upload(tmp_.file("u.bin"), tmp_.file("served")));
  // The client learns this offset from the host's answer and sends the remaining 90 bytes.
  EXPECT_EQ(t.offset, 10u);
  pumpUntil([&] { return ended(only(*host_)); });
  EXPECT_EQ(only(*host_).status, TransferStatus::done);
  EXPECT_EQ(tmp_.read("served/u.bin"), whole);
}

TEST_F(FileTransferPairTest, AnUploadOverAnExistingFileStartsAfreshAndReplacesItOnlyWhenComplete) {
  test::writeRandomFile(tmp_.file("e.bin"), 100, 6);
  // Shorter than the 100 bytes to come, so length alone would make it look like something to
  // resume.
  tmp_.write("served/e.bin", "a shorter file that is no partial of it");
  const FileTransfer t = run(client_->upload(tmp_.file("e.bin"), tmp_.file("served")));
  EXPECT_EQ(t.offset, 0u) << "an existing file is never taken for the start of this one";
  pumpUntil([&] { return ended(only(*host_)); });
  EXPECT_EQ(tmp_.read("served/e.bin"), tmp_.read("e.bin"));
}

TEST_F(FileTransferPairTest, ACancelFromEitherSideStopsBothAndTheDownloadThenResumes) {
  const std::uint64_t size = 2 * kMiB + 5;
  test::writeRandomFile(served("c.bin"), size, 5);
  for (const bool byDownloader : {true, false}) {
    SCOPED_TRACE(byDownloader ? "downloader cancels" : "server cancels");
    // The first pass leaves a finished c.bin behind. Both files are removed so that the second
    // pass starts from offset 0 as well.
    std::filesystem::remove(downloads() + "/c.bin");
    std::filesystem::remove(PartialFile::pathFor(downloads() + "/c.bin", served("c.bin"), size));
    auto resume = pauseHostAfter(6);  // "meta" and five chunks
    const FileTransfer first = run(client_->download(served("c.bin"), size));
    // Waits until the host has stopped and the client has written everything sent. Without the
    // equal offsets, a chunk still under way could change the partial's length after it is
    // recorded.
    pumpUntil([&] {
      return has(*host_, first.xfer) && peers_.hostChannel->bufferedAmount() > 0 &&
             byId(*client_, first.xfer).offset == byId(*host_, first.xfer).offset;
    });
    const std::uint64_t partial = byId(*client_, first.xfer).offset;
    ASSERT_EQ(partial, 5 * FileFrameCodec::kMaxChunkData);

    if (byDownloader) {
      run(client_->cancel(first.xfer));
    } else {
      run(host_->cancel(first.xfer));
    }
    // Whichever side cancels, the other must learn of it and end as cancelled, not failed.
    pumpUntil([&] {
      return byId(*client_, first.xfer).status == TransferStatus::cancelled &&
             byId(*host_, first.xfer).status == TransferStatus::cancelled;
    });
    // Counted after both sides have ended, so a cancel frame sent by the host is already included.
    const std::size_t framesAtCancel = peers_.hostChannel->sent().size();
    resume();
    // Five times the 20 ms after which a waiting sender looks again; a pump that was still alive
    // would send within this time.
    sched_->advance(std::chrono::milliseconds(100));
    sched_->runPosted();
    // The cancelled pump sent nothing more.
    EXPECT_EQ(peers_.hostChannel->sent().size(), framesAtCancel);
    EXPECT_EQ(std::filesystem::file_size(PartialFile::pathFor(downloads() + "/c.bin", served("c.bin"), size)), partial);
    EXPECT_FALSE(std::filesystem::exists(downloads() + "/c.bin")) << "not under its name before it is complete";

    const FileTransfer second = run(client_->download(served("c.bin"), size));
    // The new transfer has its own identifier and still continues at 5 * 65483 = 327415, since the
    // partial file is found by path and size.
    EXPECT_EQ(second.offset, partial);
    pumpUntil([&] { return ended(byId(*client_, second.xfer)); });
    EXPECT_EQ(byId(*client_, second.xfer).status, TransferStatus::done);
    EXPECT_EQ(test::sha256OfFile(second.localPath), test::sha256OfFile(served("c.bin")));
  }
}

TEST_F(FileTransferPairTest, DownloadOfAMissingFileEndsCancelled) {
  const FileTransfer t = run(client_->download(served("missing.bin"), 10));
  pumpUntil([&] { return ended(only(*client_)); });
  // The client starts the download in good faith and ends as cancelled when the host's refusal
  // arrives. The host keeps no record of a request it refused.
  EXPECT_EQ(only(*client_).status, TransferStatus::cancelled);
  EXPECT_TRUE(host_->transfers().empty());
  EXPECT_EQ(clientDone_, 0);
}

TEST_F(FileTransferPairTest, FourGibibytesExactlyAreAcceptedAndOneByteMoreIsRefusedBeforeAnythingIsSent) {
  // Download: the size the listing gave decides.
  const FileTransfer d = run(client_->download(served("huge.bin"), k4GiB));
  EXPECT_EQ(d.status, TransferStatus::running);
  // Taken after the first download has sent its request, so that a frame from the refused one
  // would be the only difference.
  const std::size_t framesBefore = peers_.clientChannel->sent().size();
  try {
    run(client_->download(served("huge.bin"), k4GiB + 1));
    FAIL() << "no error";
  } catch (const FileTransferError& e) {
    EXPECT_STREQ(e.what(), "file too large");
  }
  EXPECT_EQ(peers_.clientChannel->sent().size(), framesBefore);
  // A refusal for size leaves no record behind; this one is the first download.
  EXPECT_EQ(client_->transfers().size(), 1u);

  // Upload: the local file's size decides (sparse files: nothing is written).
  test::makeSparseFile(tmp_.file("exact.bin"), k4GiB);
  test::makeSparseFile(tmp_.file("over.bin"), k4GiB + 1);
  const FileTransfer u = run(client_->upload(tmp_.file("exact.bin"), tmp_.file("served")));
  EXPECT_EQ(u.status, TransferStatus::running);
  EXPECT_EQ(u.size, k4GiB);
  // Stops the upload before the host is sent 4 GiB of zeros.
  run(client_->cancel(u.xfer));
  try {
    run(client_->upload(tmp_.file("over.bin"), tmp_.file("served")));
    FAIL() << "no error";
  } catch (const FileTransferError& e) {
    EXPECT_STREQ(e.what(), "file too large");
  }
  // The download and the accepted upload; the refused upload is not recorded.
  EXPECT_EQ(client_->transfers().size(), 2u);
}

// Only the last segment of the remote path becomes the local name, so ../../etc/passwd is stored
// as passwd in downloads/. Where that segment is empty, "." or "..", the download is refused
// before any frame is sent.
TEST_F(FileTransferPairTest, DownloadNamesAreUsedOnlyAsPlainNamesInsideTheDownloadsDirectory) {
  struct Case {
    const char* remotePath;
    const char* localName;  // nullptr: refused
  } cases[] = {
      {"/srv/dir/", nullptr},
      {"/srv/..", nullptr},
      {"C:\\dir\\.", nullptr},
      {"..", nullptr},
      {"", nullptr},
      {"../../etc/passwd", "passwd"},
      {"C:\\a\\..\\evil.txt", "evil.txt"},
      {"dir\\sub/name.txt", "name.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remotePath);
    const std::size_t framesBefore = peers_.clientChannel->sent().size();
    if (!c.localName) {
      EXPECT_THROW(run(client_->download(c.remotePath, 10)), FileTransferError);
      EXPECT_EQ(peers_.clientChannel->sent().size(), framesBefore);
      continue;
    }
    const FileTransfer t = run(client_->download(c.remotePath, 10));
    EXPECT_EQ(t.name, c.localName);
    EXPECT_EQ(t.localPath, downloads() + "/" + c.localName);
    // Data lands beside the target until the last byte has come.
    EXPECT_TRUE(std::filesystem::exists(PartialFile::pathFor(t.localPath, c.remotePath, 10)));
  }
  EXPECT_FALSE(std::filesystem::exists(tmp_.file("etc")));
}

TEST_F(FileTransferPairTest, BrowsingListsThePeersDirectoriesAndRoots) {
  tmp_.write("served/b.txt", "bb");
  tmp_.write("served/A.txt", "a");
  ::mkdir(served("zdir").c_str(), 0755);
  const auto entries = run(client_->listRemote(tmp_.file("served")));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "zdir");
  EXPECT_TRUE(entries[0].dir);
  EXPECT_EQ(entries[1].name, "A.txt");
  EXPECT_EQ(entries[2].name, "b.txt");
  EXPECT_EQ(entries[2].size, 2);
  // The time survives the trip to the second (the wire text keeps milliseconds).
  ASSERT_TRUE(entries[2].mtime);
  const auto local = test::awaitPumped(*sched_, FileListing::listLocal(tmp_.file("served")));
  // Dividing by 1000 drops the microseconds, which the text form does not carry. Index 2 is b.txt
  // in both lists because both have the same order.
  EXPECT_EQ(entries[2].mtime->micros() / 1000, local[2].mtime->micros() / 1000);

  test::ScopedEnv env;
  // Both services run in this process, so unsetting HOME changes what the host reports.
  env.unset("HOME");
  const auto roots = run(client_->listRemote(""));
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0].name, "/");
  EXPECT_TRUE(roots[0].dir);
}

TEST_F(FileTransferPairTest, AListingAskedWhileTheChannelStillConnectsIsSentWhenItOpens) {
  tmp_.write("served/early.txt", "e");
  peers_.clientChannel->setState(webrtc::DataChannelState::connecting);
  auto listing = client_->listRemote(tmp_.file("served"));
  // Gives the listing the chance to send too early, so that the empty check below means something.
  sched_->runPosted();
  EXPECT_TRUE(peers_.clientChannel->sent().empty()) << "sent on a channel that is not open";
  peers_.clientChannel->setState(webrtc::DataChannelState::open);
  const auto entries = run(std::move(listing));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "early.txt");
}

TEST_F(FileTransferPairTest, AListingAskedOnAChannelThatClosesBeforeOpeningIsNeverSent) {
  peers_.clientChannel->setState(webrtc::DataChannelState::connecting);
  auto listing = client_->listRemote(tmp_.file("served"));
  peers_.clientChannel->setState(webrtc::DataChannelState::closed);
  // One second past the 15 seconds a listing waits. The closed channel does not end the wait early
  // with another error; the caller sees the time-out.
  sched_->advance(std::chrono::seconds(16));
  sched_->runPosted();
  EXPECT_THROW(run(std::move(listing)), TimeoutError);
  EXPECT_TRUE(peers_.clientChannel->sent().empty());
}

TEST_F(FileTransferPairTest, DisposeStopsThePumpAndClosesTheFilesOnBothSides) {
  const std::uint64_t size = 2 * kMiB;
  test::writeRandomFile(served("d.bin"), size, 6);
  // The returned function is not needed: the test clears the buffered amount itself after both
  // services are disposed.
  pauseHostAfter(4);
  const FileTransfer t = run(client_->download(served("d.bin"), size));
  // Both files are open and the pump is waiting at this point, which is the state dispose() has to
  // clean up.
  pumpUntil([&] {
    return has(*host_, t.xfer) && peers_.hostChannel->bufferedAmount() > 0 &&
           byId(*client_, t.xfer).offset == byId(*host_, t.xfer).offset;
  });
  const std::string partial = PartialFile::pathFor(t.localPath, served("d.bin"), size);
  EXPECT_EQ(test::openDescriptorsOn(partial), 1);
  EXPECT_EQ(test::openDescriptorsOn(served("d.bin")), 1);

  client_->dispose();
  // Checked without pumping: the receiving side has closed its file by the time dispose() returns.
  EXPECT_EQ(test::openDescriptorsOn(partial), 0);
  EXPECT_EQ(peers_.clientChannel->listenerCount(), 0u);

  host_->dispose();
  const std::size_t framesAtDispose = peers_.hostChannel->sent().size();
  // The signal that would wake a waiting sender. After dispose() it must not lead to another
  // frame.
  peers_.hostChannel->setBufferedAmount(0);
  sched_->advance(std::chrono::milliseconds(100));
  // The sending side may close its file a little later, once its pump has come to an end, hence
  // the wait.
  pumpUntil([&] { return test::openDescriptorsOn(served("d.bin")) == 0; });
  EXPECT_EQ(peers_.hostChannel->sent().size(), framesAtDispose);
  // dispose() releases the resources but does not rewrite the record, so the last known status
  // stays.
  EXPECT_EQ(byId(*client_, t.xfer).status, TransferStatus::running);
}

TEST_F(FileTransferPairTest, ADownloadThatLosesAFrameAsksAgainByItselfAndEndsByteExact) {
  const std::uint64_t size = 3 * kMiB + 99;
  test::writeRandomFile(served("lossy.bin"), size, 21);
  struct Case {
    const char* name;
    std::function<bool(int)> drop;
  } cases[] = {
      {"a chunk in the middle", [](int n) { return n == 10; }},
      {"the last chunk", [](int n) { return n == 49; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(downloads() + "/lossy.bin");
    dropHostChunks(c.drop);
    const FileTransfer t = run(client_->download(served("lossy.bin"), size));
    bool sawResuming = false;
    auto sub = client_->observe([&] { sawResuming |= byId(*client_, t.xfer).reason == FileTransferReason::kResuming; });
    pumpAdvancing([&] { return ended(byId(*client_, t.xfer)); });
    EXPECT_EQ(byId(*client_, t.xfer).status, TransferStatus::done);
    EXPECT_EQ(byId(*client_, t.xfer).resumes, 1);
    EXPECT_TRUE(sawResuming) << "the row says what happens";
    EXPECT_EQ(test::sha256OfFile(t.localPath), test::sha256OfFile(served("lossy.bin")));
  }
}

TEST_F(FileTransferPairTest, ADownloadThatKeepsLosingFramesFailsAfterItsLastResumption) {
  const std::uint64_t size = 2 * kMiB;
  test::writeRandomFile(served("bad.bin"), size, 22);
  dropHostChunks([](int n) { return n % 3 == 0; });
  const FileTransfer t = run(client_->download(served("bad.bin"), size));
  pumpAdvancing([&] { return ended(byId(*client_, t.xfer)); }, std::chrono::seconds(1));
  EXPECT_EQ(byId(*client_, t.xfer).status, TransferStatus::failed);
  EXPECT_EQ(byId(*client_, t.xfer).resumes, FileTransferService::kMaxResumes);
  EXPECT_EQ(byId(*client_, t.xfer).reason, FileTransferReason::kIncomplete);
  EXPECT_FALSE(std::filesystem::exists(t.localPath));

  // Retry starts again from the partial file, with the link healed.
  peers_.hostChannel->setTap({});
  run(client_->retry(t.xfer));
  pumpAdvancing([&] { return ended(byId(*client_, t.xfer)); });
  EXPECT_EQ(byId(*client_, t.xfer).status, TransferStatus::done);
  EXPECT_EQ(test::sha256OfFile(t.localPath), test::sha256OfFile(served("bad.bin")));
}

TEST_F(FileTransferPairTest, ADownloadThatReceivesNothingForThirtySecondsIsAskedForAgain) {
  const std::uint64_t size = kMiB + 3;
  test::writeRandomFile(served("quiet.bin"), size, 23);
  // The host's first attempt vanishes on the way, "meta" and all.
  bool cut = true;
  peers_.hostChannel->setTap([&](const Bytes& f) -> std::optional<Bytes> {
    if (cut) return std::nullopt;
    return f;
  });
  const FileTransfer t = run(client_->download(served("quiet.bin"), size));
  pumpUntil([&] { return has(*host_, t.xfer) && ended(byId(*host_, t.xfer)); });
  sched_->advance(FileTransferService::kStallLimit - std::chrono::seconds(5));
  sched_->runPosted();
  EXPECT_EQ(byId(*client_, t.xfer).resumes, 0) << "not before thirty seconds";
  cut = false;
  pumpAdvancing([&] { return ended(byId(*client_, t.xfer)); }, std::chrono::seconds(1));
  EXPECT_EQ(byId(*client_, t.xfer).status, TransferStatus::done);
  EXPECT_EQ(byId(*client_, t.xfer).resumes, 1);
  EXPECT_EQ(test::sha256OfFile(t.localPath), test::sha256OfFile(served("quiet.bin")));
}

TEST_F(FileTransferPairTest, AnUploadThatLosesAFrameGoesOnFromTheReceiversPartialFile) {
  const std::uint64_t size = 2 * kMiB + 17;
  test::writeRandomFile(tmp_.file("up.bin"), size, 24);
  auto count = std::make_shared<int>(0);
  peers_.clientChannel->setTap([count](const Bytes& f) -> std::optional<Bytes> {
    if (f.size() > 60000 && ++*count == 7) return std::nullopt;
    return f;
  });
  ::mkdir(tmp_.file("inbox").c_str(), 0755);
  const FileTransfer t = run(client_->upload(tmp_.file("up.bin"), tmp_.file("inbox") + "/"));
  pumpAdvancing([&] { return hostDone_ == 1; });
  EXPECT_EQ(test::sha256OfFile(tmp_.file("inbox/up.bin")), test::sha256OfFile(tmp_.file("up.bin")));
  pumpAdvancing([&] { return ended(byId(*client_, t.xfer)); });
  EXPECT_EQ(byId(*client_, t.xfer).status, TransferStatus::done);
  EXPECT_EQ(byId(*client_, t.xfer).resumes, 1);
}

TEST_F(FileTransferPairTest, DownloadsBeyondTheReceivingSlotsWaitTheirTurnAndAllArrive) {
  const std::size_t n = FileTransferService::kMaxReceiving + 2;
  std::vector<FileTransfer> started;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = "q" + std::to_string(i) + ".bin";
    test::writeRandomFile(served(name), kMiB + i, 30 + static_cast<unsigned>(i));
    started.push_back(run(client_->download(served(name), kMiB + i)));
  }
  std::size_t queued = 0;
  for (const auto& t : started) queued += t.reason == FileTransferReason::kQueued ? 1 : 0;
  EXPECT_EQ(queued, 2u);
  EXPECT_EQ(started.back().status, TransferStatus::pending);
  pumpAdvancing([&] {
    for (const auto& t : started)
      if (!ended(byId(*client_, t.xfer))) return false;
    return true;
  });
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(byId(*client_, started[i].xfer).status, TransferStatus::done);
    EXPECT_EQ(test::sha256OfFile(started[i].localPath), test::sha256OfFile(served("q" + std::to_string(i) + ".bin")));
  }
}

}  // namespace
}  // namespace vx
