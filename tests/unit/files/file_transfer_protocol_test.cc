// SPDX-License-Identifier: GPL-3.0-or-later
// One FileTransferService against a raw peer that speaks the frame format
// from the test: the service's answers, limits, time-outs and its handling
// of bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/services/files/file_transfer_service.h"
#include "app/services/files/partial_file.h"
#include "base/errors.h"
#include "tests/support/files_test_peers.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

// Drives one service through its wire protocol: the test sends encrypted control messages and
// chunks as the peer, then looks at the answers, the transfer list and the files on disk. A test
// calls start first, which creates the service with or without the right to serve. Frames and file
// work move on while the test pumps the scheduler, and time-outs fire when it advances the virtual
// clock. Data flows both ways, and in either direction the receiver's progress messages tell the
// sender how far it has got.
constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint64_t k4GiB = 4294967296ULL;
constexpr const char* kId = "6f1c2a9e-3b4d-4e5f-8a7b-9c0d1e2f3a4b";

// The scheduler is declared first and so outlives the channels and the service that post to it;
// raw_ is built from the channel and cipher of peers_ and must come after it.
class FileTransferProtocolTest : public ::testing::Test {
 protected:
  // The service under test is the host; the raw peer sits on the client's end.
  void start(bool mayServe) {
    // The callback counts finished files in done_. Downloads land in the first of the two
    // directories, which SetUp has created by then.
    service_ = FileTransferService::create(peers_.hostChannel, peers_.hostFrameCipher(), mayServe, [this] { ++done_; },
                                           {tmp_.file("downloads"), tmp_.file("documents")});
  }
  void SetUp() override { ::mkdir(tmp_.file("downloads").c_str(), 0755); }
  void TearDown() override {
    // The pointer is null if a test ended before start. Posted work left by dispose runs on the
    // next line, while the channels and the temporary directory still exist.
    if (service_) service_->dispose();
    sched_->runPosted();
  }

  // An error raised by the task comes out of this call, which the time-out and refusal tests rely
  // on.
  template <typename T>
  T run(Task<T> task) {
    return test::awaitPumped(*sched_, task);
  }
  // Throws (failing the test at once) when pred does not come true.
  void pumpUntil(const std::function<bool()>& pred) {
    // An ASSERT would leave just this helper and let the test go on with a condition that does not
    // hold.
    if (!test::pumpUntil(*sched_, pred, std::chrono::seconds(30))) throw std::runtime_error("condition never held");
  }
  // Lets every frame and file operation in flight finish.
  void settle() {
    // The condition is never true, so the pump uses up its whole 100 ms. The virtual clock stays
    // where it is, so no timer fires; tests call this before checking that something did not
    // happen.
    test::pumpUntil(*sched_, [] { return false; }, std::chrono::milliseconds(100));
  }
  // Announces an upload of `size` bytes to `path` and waits for the answer.
  Json put(const std::string& path, std::uint64_t size, const std::string& xfer = kId) {
    raw_.send(Json{{"t", "put"}, {"xfer", xfer}, {"path", path}, {"size", size}});
    // Looks at all answers recorded so far, so a test that calls put again must clear raw_ first,
    // or an old answer ends the wait at once.
    pumpUntil([&] { return !raw_.controls("ready").empty() || !raw_.controls("cancel").empty(); });
    auto answers = raw_.controls();
    return answers.back();
  }
  // The partial file an upload of `size` bytes to tmp/name is written to.
  std::string partialName(const std::string& name, std::uint64_t size) const {
    const std::string path = PartialFile::pathFor(tmp_.file(name), tmp_.file(name), size);
    // The extra 1 drops the slash after the directory, leaving a name relative to tmp_.
    return path.substr(tmp_.path().size() + 1);
  }
  std::vector<std::uint64_t> progressOffsets() {
    std::vector<std::uint64_t> out;
    for (const auto& p : raw_.controls("progress")) out.push_back(p["offset"].get<std::uint64_t>());
    return out;
  }

  ScopedVirtualScheduler sched_;
  test::TempDir tmp_;
  test::FilesTestPeers peers_;
  test::RawFilesPeer raw_{peers_.clientChannel, peers_.clientCipher()};
  std::shared_ptr<FileTransferService> service_;
  int done_ = 0;  // files put in place
};

TEST_F(FileTransferProtocolTest, PutUpToFourGibibytesIsAcceptedAndBeyondIsRefusedAsTooLarge) {
  start(true);
  struct Case {
    std::uint64_t size;
    const char* answer;
  } cases[] = {{k4GiB, "ready"}, {k4GiB + 1, "cancel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    raw_.clear();
    // The second request needs an identifier of its own, because the first upload is still in the
    // list and a request that reuses an identifier is ignored.
    const std::string xfer = c.size == k4GiB ? kId : "00000000-0000-4000-8000-000000000001";
    const Json answer = put(tmp_.file("big.bin"), c.size, xfer);
    EXPECT_EQ(answer["t"], c.answer);
    EXPECT_EQ(answer["xfer"], xfer);
    if (std::string(c.answer) == "ready") {
      EXPECT_EQ(answer["offset"], 0);
    } else {
      EXPECT_EQ(answer["reason"], "too_large");
    }
  }
  // The refused upload leaves no entry behind. No data is sent for either, so the 4 GiB are merely
  // announced.
  EXPECT_EQ(service_->transfers().size(), 1u);
}

TEST_F(FileTransferProtocolTest, GetOfAMissingFileAndOfAFileOverFourGibibytesIsCancelledWithAReason) {
  start(true);
  // A sparse file is one byte over the limit without taking up that much disk space.
  test::makeSparseFile(tmp_.file("over.bin"), k4GiB + 1);
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {tmp_.file("missing.bin"), "not_found"}, {tmp_.file("over.bin"), "too_large"}, {tmp_.path(), "not_found"}};
  // The same identifier serves all three requests, since a get refused this way leaves no transfer
  // that would hold it. A directory is reported like a missing file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    raw_.clear();
    raw_.send(Json{{"t", "get"}, {"xfer", kId}, {"path", c.path}, {"offset", 0}});
    pumpUntil([&] { return !raw_.controls().empty(); });
    // Comparing the whole list also checks that nothing else was sent.
    EXPECT_EQ(raw_.controls(), (std::vector<Json>{Json{{"t", "cancel"}, {"xfer", kId}, {"reason", c.reason}}}));
  }
  EXPECT_TRUE(service_->transfers().empty());
}

TEST_F(FileTransferProtocolTest, AChunkAtAnotherOffsetIsAnsweredWithTheExpectedOffsetAndNotWritten) {
  start(true);
  ASSERT_EQ(put(tmp_.file("in.bin"), 10)["t"], "ready");
  raw_.sendChunk(kId, 0, Bytes{'a', 'b', 'c'});
  raw_.sendChunk(kId, 5, Bytes{'x', 'x'});  // a gap
  raw_.sendChunk(kId, 0, Bytes{'y'});       // a repeat
  raw_.sendChunk(kId, 3, Bytes{'d', 'e'});
  // After "abc" the service expects offset 3. The chunks at 5 and 0 are each answered with 3, and
  // "de" at 3 then fits and moves the offset to 5. Accepted chunks this small bring no progress
  // message, so the two answers belong to the two misplaced chunks.
  pumpUntil([&] { return service_->transfers()[0].offset == 5 && raw_.controls("progress").size() == 2; });
  settle();
  EXPECT_EQ(progressOffsets(), (std::vector<std::uint64_t>{3, 3}));
  EXPECT_EQ(tmp_.read(partialName("in.bin", 10)), "abcde");
  EXPECT_FALSE(tmp_.exists("in.bin")) << "under its own name only when complete";
}

TEST_F(FileTransferProtocolTest, AChunkPastTheAnnouncedSizeFailsTheUploadAndIsNotWritten) {
  start(true);
  test::LogCapture log;
  ASSERT_EQ(put(tmp_.file("in.bin"), 10)["t"], "ready");
  raw_.sendChunk(kId, 0, Bytes(8, 'a'));
  raw_.sendChunk(kId, 8, Bytes(5, 'b'));  // three bytes too many
  // This chunk and the "done" after it arrive for an upload that has already failed; they must
  // neither write anything nor complete it.
  raw_.sendChunk(kId, 13, Bytes(100, 'c'));
  raw_.send(Json{{"t", "done"}, {"xfer", kId}});
  pumpUntil([&] { return !raw_.controls("cancel").empty(); });
  settle();
  EXPECT_EQ(raw_.controls("cancel").at(0), (Json{{"t", "cancel"}, {"xfer", kId}, {"reason", "too_large"}}));
  EXPECT_EQ(service_->transfers()[0].status, TransferStatus::failed);
  // The second chunk would end at 8 + 5 = 13, past 10, so it is refused whole and the offset stays
  // at 8. The eight good bytes remain in the partial file.
  EXPECT_EQ(service_->transfers()[0].offset, 8u);
  EXPECT_EQ(tmp_.read(partialName("in.bin", 10)), std::string(8, 'a'));
  EXPECT_FALSE(tmp_.exists("in.bin"));
  EXPECT_EQ(done_, 0);
  // A count of one shows that the chunk sent after the failure is not reported again.
  EXPECT_EQ(log.count("files chunk past the announced size: 13 of 10"), 1u);
}

TEST_F(FileTransferProtocolTest, ADownloadTakesNoMoreThanTheAnnouncedSize) {
  start(true);
  struct Case {
    std::string name;
    std::uint64_t listed;
    std::optional<std::uint64_t> meta;
    std::uint64_t sent;
    TransferStatus end;
  };
  // A listed size of 0 means the size is not known yet and has to come from "meta". If neither
  // gives one, the data is refused; a "meta" above 4 GiB fails the transfer as well.
  const Case cases[] = {
      {"as listed", 6, std::nullopt, 6, TransferStatus::done},
      {"more than listed", 6, std::nullopt, 7, TransferStatus::failed},
      {"size from meta", 0, 6, 6, TransferStatus::done},
      {"more than meta", 0, 6, 9, TransferStatus::failed},
      {"meta above 4 GiB", 0, k4GiB + 1, 6, TransferStatus::failed},
      {"no size at all", 0, std::nullopt, 6, TransferStatus::failed},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    raw_.clear();
    const std::string name = "d" + std::to_string(++n) + ".bin";
    // The task ends when the download has been set up, not when it is complete; the returned
    // identifier is needed to send its data.
    const FileTransfer t = run(service_->download("/remote/" + name, c.listed));
    if (c.meta) raw_.send(Json{{"t", "meta"}, {"xfer", t.xfer}, {"size", *c.meta}});
    raw_.sendChunk(t.xfer, 0, Bytes(c.sent, 'x'));
    raw_.send(Json{{"t", "done"}, {"xfer", t.xfer}});
    // The newest transfer is at the back of the list, after those of the earlier cases.
    pumpUntil([&] { return service_->transfers().back().status != TransferStatus::running; });
    EXPECT_EQ(service_->transfers().back().status, c.end);
    EXPECT_EQ(tmp_.exists("downloads/" + name), c.end == TransferStatus::done);
    if (c.end == TransferStatus::failed) {
      // One cancel per failure, although "done" still arrives after the chunk that caused it.
      EXPECT_EQ(raw_.controls("cancel").size(), 1u);
    }
  }
}

TEST_F(FileTransferProtocolTest, FramesBeyondTheInboundQueueBoundAreDroppedNotHeld) {
  start(true);
  test::LogCapture log;
  const std::uint64_t size = 64 * kMiB;
  ASSERT_EQ(put(tmp_.file("flood.bin"), size)["t"], "ready");
  // Every frame is delivered before the first write can finish.
  std::size_t peak = 0;
  auto sub = peers_.hostChannel->messages().listen(
      [&](const Bytes&) { peak = std::max(peak, service_->inboundQueuedBytes()); });
  const std::size_t chunk = FileFrameCodec::kMaxChunkData;
  std::uint64_t off = 0;
  // 1000 chunks of 65483 bytes make 65483000, less than the announced 67108864, so the failure
  // comes from the full queue and not from the size check.
  for (int i = 0; i < 1000; ++i, off += chunk) raw_.sendChunk(kId, off, Bytes(chunk, 0x5a));
  raw_.send(Json{{"t", "done"}, {"xfer", kId}});
  pumpUntil([&] { return service_->transfers()[0].status != TransferStatus::running; });
  EXPECT_LE(peak, FileTransferService::kInboundQueueLimit);
  EXPECT_EQ(log.count("files frame dropped: inbound queue full"), 1u) << "one line per overflow";
  EXPECT_EQ(service_->transfers()[0].status, TransferStatus::failed) << "a download with a hole is no success";
  // Less was written than was sent, because the frames after the drop no longer match the expected
  // offset.
  EXPECT_LT(service_->transfers()[0].offset, off);
  EXPECT_EQ(raw_.controls("cancel").back(), (Json{{"t", "cancel"}, {"xfer", kId}, {"reason", "queue_full"}}))
      << "the sender is told at the first dropped frame";
  // What was queued before the drop is still taken off the queue.
  pumpUntil([&] { return service_->inboundQueuedBytes() == 0; });
}

TEST_F(FileTransferProtocolTest, ProgressIsReportedOnceForEveryMebibyteBoundaryCrossed) {
  start(true);
  struct Case {
    std::size_t chunk;
    std::uint64_t total;
    std::vector<std::uint64_t> progress;
  } cases[] = {
      // 16 chunks of 64 KiB land exactly on the boundary.
      {32768, kMiB, {kMiB}},
      // Full-size chunks cross each boundary between two chunk ends.
      {FileFrameCodec::kMaxChunkData, 3 * kMiB + 10, {17 * 65483ull, 33 * 65483ull, 3 * kMiB + 10}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk);
    raw_.clear();
    const std::string xfer = "00000000-0000-4000-8000-00000000000" + std::to_string(++n);
    const std::string name = "p" + std::to_string(n) + ".bin";
    ASSERT_EQ(put(tmp_.file(name), c.total, xfer)["t"], "ready");
    // Chunks of 32768 bytes reach 1 MiB exactly with the 32nd. Full-size chunks end at 1047728
    // after 16, just below 1 MiB, so the 17th reports 1113211; likewise the 33rd reports 2160939.
    // After 48 they stand at 3143184, and the last, of 2554 bytes, crosses 3 MiB and reports the
    // total.
    for (std::uint64_t off = 0; off < c.total; off += c.chunk) {
      raw_.sendChunk(xfer, off, Bytes(std::min<std::uint64_t>(c.chunk, c.total - off), 0x42));
    }
    raw_.send(Json{{"t", "done"}, {"xfer", xfer}});
    pumpUntil([&] { return service_->transfers().back().status == TransferStatus::done; });
    EXPECT_EQ(progressOffsets(), c.progress);
    EXPECT_EQ(std::filesystem::file_size(tmp_.file(name)), c.total);
  }
  EXPECT_EQ(done_, 2);
}

TEST_F(FileTransferProtocolTest, FramesThatDoNotDecryptOrParseAreDroppedAndLogged) {
  start(true);
  test::LogCapture log;
  Bytes flipped = peers_.clientCipher().encrypt(FileFrameCodec::encodeControl(Json{{"t", "ls"}, {"path", ""}}));
  // The message itself is a valid request, so the one changed bit is the sole cause of its
  // rejection: the cipher's authentication fails.
  flipped[20] ^= 0x01;
  peers_.hostChannel->inject(flipped);
  peers_.hostChannel->inject(Bytes(27, 0));  // shorter than any frame
  const std::string notJson = "{\"t\":";
  // The leading 0 marks a control frame. It is encrypted properly, so it gets through decryption
  // and fails at the JSON text.
  Bytes plain{0};
  plain.insert(plain.end(), notJson.begin(), notJson.end());
  peers_.hostChannel->inject(peers_.clientCipher().encrypt(plain));
  peers_.hostChannel->inject(
      peers_.clientCipher().encrypt(FileFrameCodec::encodeControl(Json{{"t", "get"}, {"offset", "ten"}})));
  settle();
  // One line for each of the four: the changed bit, the short frame, the broken JSON, and the
  // request with no identifier and a text offset. The peer gets no answer to these.
  EXPECT_EQ(log.count("files frame rejected: "), 4u);
  EXPECT_TRUE(raw_.controls().empty());

  // The service still answers afterwards.
  raw_.send(Json{{"t", "ls"}, {"path", ""}});
  pumpUntil([&] { return !raw_.controls("ls_result").empty(); });
}

TEST_F(FileTransferProtocolTest, TheSenderWaitsWhileMoreThanOneMebibyteIsBufferedAndLooksAgainEveryTwentyMilliseconds) {
  start(true);
  EXPECT_EQ(peers_.hostChannel->bufferedAmountLowThreshold(), FileTransferService::kBufferedLowWater);
  test::writeRandomFile(tmp_.file("out.bin"), 300000, 7);
  // Set before the request, so the sender finds the buffer too full before its first chunk. The
  // "meta" message is not held back.
  peers_.hostChannel->setBufferedAmount(kMiB + 1);
  raw_.send(Json{{"t", "get"}, {"xfer", kId}, {"path", tmp_.file("out.bin")}, {"offset", 0}});
  pumpUntil([&] { return !raw_.controls("meta").empty(); });
  settle();
  // Five rounds of looking, each of which finds the buffer still above the limit.
  for (int i = 0; i < 5; ++i) {
    sched_->advance(std::chrono::milliseconds(20));
    settle();
  }
  EXPECT_TRUE(raw_.chunks().empty());

  // Exactly 1 MiB is not above the limit, but above the low threshold: no
  // signal comes, and the next look lets data go.
  peers_.hostChannel->setBufferedAmount(kMiB);
  // One millisecond short of the next look, so nothing may move yet.
  sched_->advance(std::chrono::milliseconds(19));
  settle();
  EXPECT_TRUE(raw_.chunks().empty());
  sched_->advance(std::chrono::milliseconds(1));
  pumpUntil([&] { return !raw_.controls("done").empty(); });
  ASSERT_EQ(raw_.chunkBytes(), 300000u);
  EXPECT_EQ(raw_.chunks().front().offset, 0u);
  // 300000 bytes are four full chunks, 261932 bytes, and a fifth of 38068 that starts at that
  // offset.
  EXPECT_EQ(raw_.chunks().back().offset, 4 * FileFrameCodec::kMaxChunkData);
}

TEST_F(FileTransferProtocolTest, TheChannelsLowSignalLetsAWaitingSenderGoOnAtOnce) {
  start(true);
  test::writeRandomFile(tmp_.file("out.bin"), 3 * FileFrameCodec::kMaxChunkData + 10, 9);
  peers_.hostChannel->setBufferedAmount(3 * kMiB);
  raw_.send(Json{{"t", "get"}, {"xfer", kId}, {"path", tmp_.file("out.bin")}, {"offset", 0}});
  pumpUntil([&] { return !raw_.controls("meta").empty(); });
  settle();
  EXPECT_TRUE(raw_.chunks().empty());
  // The virtual clock stands still: only the signal can wake the sender.
  peers_.hostChannel->setBufferedAmount(FileTransferService::kBufferedLowWater);
  pumpUntil([&] { return !raw_.controls("done").empty(); });
  EXPECT_EQ(raw_.chunkBytes(), 3 * FileFrameCodec::kMaxChunkData + 10);
}

TEST_F(FileTransferProtocolTest, APacingRateHoldsTheSenderToItAfterOneBurst) {
  start(true);
  const std::uint64_t rate = 1000000;
  service_->setPacing(rate);
  EXPECT_EQ(service_->pacing(), rate);
  test::writeRandomFile(tmp_.file("paced.bin"), 3000000, 8);
  raw_.send(Json{{"t", "get"}, {"xfer", kId}, {"path", tmp_.file("paced.bin")}, {"offset", 0}});
  pumpUntil([&] { return !raw_.chunks().empty(); });
  settle();
  // The burst: 100 ms worth of data, rounded to whole chunks.
  EXPECT_LE(raw_.chunkBytes(), 2 * FileFrameCodec::kMaxChunkData);
  for (int second = 1; second <= 2; ++second) {
    // Time moves in steps of 100 ms so that the sender gets its turn after each step.
    for (int step = 0; step < 10; ++step) {
      sched_->advance(std::chrono::milliseconds(100));
      settle();
    }
    // After one second the total must lie between 934517 and 1165483 bytes. After two it is at
    // most 2165483 of 3000000, so the file is unfinished when the pacing is lifted.
    EXPECT_LE(raw_.chunkBytes(), 100000 + rate * second + FileFrameCodec::kMaxChunkData);
    EXPECT_GE(raw_.chunkBytes(), rate * second - FileFrameCodec::kMaxChunkData);
  }
  service_->setPacing(std::nullopt);
  // The sender is still waiting under the old rate; the clock has to move for it to wake and go on
  // without one.
  sched_->advance(std::chrono::milliseconds(100));
  pumpUntil([&] { return !raw_.controls("done").empty(); });
  EXPECT_EQ(raw_.chunkBytes(), 3000000u);
}

TEST_F(FileTransferProtocolTest, WithoutTheFilesRightBrowsingDownloadAndUploadRequestsAreIgnored) {
  start(false);
  // The file exists, so the silence is due to the missing right; with the right, even a missing
  // file is answered with a cancel.
  tmp_.write("secret.txt", "secret");
  raw_.send(Json{{"t", "ls"}, {"path", tmp_.path()}});
  raw_.send(Json{{"t", "get"}, {"xfer", kId}, {"path", tmp_.file("secret.txt")}, {"offset", 0}});
  raw_.send(Json{
      {"t", "put"}, {"xfer", "00000000-0000-4000-8000-000000000009"}, {"path", tmp_.file("dropped.txt")}, {"size", 4}});
  settle();
  // Moves past the service's time-outs, so an answer that was merely delayed would show up too.
  sched_->advance(std::chrono::seconds(30));
  settle();
  EXPECT_TRUE(raw_.controls().empty());
  EXPECT_TRUE(raw_.chunks().empty());
  EXPECT_TRUE(service_->transfers().empty());
  EXPECT_FALSE(tmp_.exists("dropped.txt"));
}

TEST_F(FileTransferProtocolTest, ListingWaitsFifteenSecondsAndUploadAcceptanceTwenty) {
  start(true);
  tmp_.write("up.txt", "data");
  auto listing = service_->listRemote("/srv");
  pumpUntil([&] { return !raw_.controls("ls").empty(); });
  EXPECT_EQ(raw_.controls("ls")[0], (Json{{"t", "ls"}, {"path", "/srv"}}));
  // Started at the same virtual moment as the listing, so both waits are measured from one zero
  // point.
  auto upload = service_->upload(tmp_.file("up.txt"), "/srv");
  pumpUntil([&] { return !raw_.controls("put").empty(); });
  const Json announced = raw_.controls("put")[0];
  EXPECT_EQ(announced["path"], "/srv/up.txt");
  EXPECT_EQ(announced["size"], 4);

  sched_->advance(std::chrono::milliseconds(14999));
  sched_->runPosted();
  EXPECT_FALSE(listing.done());
  sched_->advance(std::chrono::milliseconds(1));
  EXPECT_THROW(run(std::move(listing)), TimeoutError);

  // 15000 ms have passed; 4999 more stop one millisecond short of the upload's 20 seconds.
  sched_->advance(std::chrono::milliseconds(4999));
  sched_->runPosted();
  EXPECT_FALSE(upload.done());
  sched_->advance(std::chrono::milliseconds(1));
  EXPECT_THROW(run(std::move(upload)), TimeoutError);
  EXPECT_EQ(service_->transfers().at(0).status, TransferStatus::pending);

  // Late answers change nothing.
  raw_.send(Json{{"t", "ls_result"}, {"path", "/srv"}, {"items", Json::array()}});
  // Accepting the upload now must not start it: the caller has already been given the time-out.
  raw_.send(Json{{"t", "ready"}, {"xfer", announced["xfer"]}, {"offset", 0}});
  settle();
  EXPECT_EQ(service_->transfers().at(0).status, TransferStatus::pending);
  EXPECT_TRUE(raw_.chunks().empty());
}

TEST_F(FileTransferProtocolTest, AnUploadRefusedByTheReceiverRaisesItsReasonAndStaysPending) {
  start(true);
  tmp_.write("up.txt", "data");
  auto upload = service_->upload(tmp_.file("up.txt"), "C:\\Users\\ann");
  pumpUntil([&] { return !raw_.controls("put").empty(); });
  const Json announced = raw_.controls("put")[0];
  // The separator is taken from the remote directory, so a backslash path stays one.
  EXPECT_EQ(announced["path"], "C:\\Users\\ann\\up.txt");
  raw_.send(Json{{"t", "cancel"}, {"xfer", announced["xfer"]}, {"reason", "too_large"}});
  // Caught by hand because the message is checked too: it is the peer's reason, passed on
  // unchanged.
  try {
    run(std::move(upload));
    FAIL() << "no error";
  } catch (const FileTransferError& e) {
    EXPECT_STREQ(e.what(), "too_large");
  }
  EXPECT_EQ(service_->transfers().at(0).status, TransferStatus::pending);
}

TEST_F(FileTransferProtocolTest, DownloadTakesTheAnnouncedSizeTheDataAndDone) {
  start(true);
  // The listed size of 0 leaves the size open until "meta" announces 5.
  const FileTransfer t = run(service_->download("/remote/hello.txt", 0));
  pumpUntil([&] { return !raw_.controls("get").empty(); });
  EXPECT_EQ(raw_.controls("get")[0], (Json{{"t", "get"},
                                           {"xfer", t.xfer},
                                           {"path", "/remote/hello.txt"},
                                           {"offset", 0},
                                           {"window", FileTransferService::kReceiveWindow}}));
  raw_.send(Json{{"t", "meta"}, {"xfer", t.xfer}, {"size", 5}});
  raw_.sendChunk(t.xfer, 0, Bytes{'h', 'e', 'l', 'l', 'o'});
  raw_.send(Json{{"t", "done"}, {"xfer", t.xfer}});
  pumpUntil([&] { return service_->transfers()[0].status == TransferStatus::done; });
  EXPECT_EQ(service_->transfers()[0].size, 5u);
  EXPECT_EQ(service_->transfers()[0].offset, 5u);
  EXPECT_EQ(tmp_.read("downloads/hello.txt"), "hello");
  EXPECT_EQ(done_, 1);

  // A cancel arriving after the end leaves the transfer done.
  raw_.send(Json{{"t", "cancel"}, {"xfer", t.xfer}});
  settle();
  EXPECT_EQ(service_->transfers()[0].status, TransferStatus::done);
}

TEST_F(FileTransferProtocolTest, AnUploadToAPathThatCannotBeWrittenIsCancelledAtOnce) {
  start(true);
  ::mkdir(tmp_.file("a_dir").c_str(), 0755);
  const Json answer = put(tmp_.file("a_dir"), 10);
  // This cancel carries no reason. Unlike an upload refused for its size, this one stays in the
  // list as failed.
  EXPECT_EQ(answer, (Json{{"t", "cancel"}, {"xfer", kId}}));
  EXPECT_EQ(service_->transfers().at(0).status, TransferStatus::failed);
}

TEST_F(FileTransferProtocolTest, AListingTooLargeForOneFrameSendsTheFirstEntriesThatFit) {
  start(true);
  test::LogCapture log;
  ::mkdir(tmp_.file("many").c_str(), 0755);
  char name[64];
  for (int i = 0; i < 1500; ++i) {
    // The number is padded to four digits, so sorting by name gives the numeric order that the
    // loop below expects.
    std::snprintf(name, sizeof name, "many/entry-with-a-rather-long-name-number-%04d.txt", i);
    tmp_.write(name, "");
  }
  raw_.send(Json{{"t", "ls"}, {"path", tmp_.file("many")}});
  pumpUntil([&] { return !raw_.controls("ls_result").empty(); });
  const Json items = raw_.controls("ls_result")[0]["items"];
  ASSERT_GT(items.size(), 100u);
  ASSERT_LT(items.size(), 1500u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::snprintf(name, sizeof name, "entry-with-a-rather-long-name-number-%04zu.txt", i);
    ASSERT_EQ(items[i]["name"], name);
  }
  EXPECT_TRUE(log.contains("files listing truncated: " + std::to_string(items.size()) + " of 1500 entries"));
  // The listing is the last frame sent; its encrypted size must stay within the channel limit.
  EXPECT_LE(peers_.hostChannel->sent().back().size(), 65536u);
}

TEST_F(FileTransferProtocolTest, RequestsReusingATransferIdentifierOrWithoutAUuidAreIgnored) {
  start(true);
  tmp_.write("f.txt", "abc");
  ASSERT_EQ(put(tmp_.file("in.bin"), 10)["t"], "ready");
  // Removes the "ready" answer, so that an empty list afterwards means neither request was
  // answered.
  raw_.clear();
  raw_.send(Json{{"t", "get"}, {"xfer", kId}, {"path", tmp_.file("f.txt")}, {"offset", 0}});
  raw_.send(Json{{"t", "get"}, {"xfer", "not-a-uuid"}, {"path", tmp_.file("f.txt")}, {"offset", 0}});
  settle();
  EXPECT_TRUE(raw_.controls().empty());
  EXPECT_EQ(service_->transfers().size(), 1u);
}

TEST_F(FileTransferProtocolTest, ASenderKeepsToTheReceiversWindowAndGoesOnAsWritesAreAcknowledged) {
  start(true);
  const std::uint64_t size = 12 * kMiB;
  const std::uint64_t window = 2 * kMiB;
  test::writeRandomFile(tmp_.file("out.bin"), size, 11);
  raw_.send(Json{{"t", "get"}, {"xfer", kId}, {"path", tmp_.file("out.bin")}, {"offset", 0}, {"window", window}});
  // Stops when the next full chunk no longer fits: 32 chunks are 2095456 bytes, and a 33rd would
  // pass the window of 2097152.
  pumpUntil([&] { return raw_.chunkBytes() + FileFrameCodec::kMaxChunkData > window; });
  settle();
  // Nothing beyond the window while the receiver acknowledges nothing.
  EXPECT_LE(raw_.chunkBytes(), window);
  EXPECT_GT(raw_.chunkBytes() + FileFrameCodec::kMaxChunkData, window);

  // Each acknowledgement moves the window by what it acknowledges; one
  // beyond what was sent counts only up to what was sent.
  for (const std::uint64_t acknowledged : {kMiB, 100 * kMiB}) {
    SCOPED_TRACE(acknowledged);
    // Worked out before the acknowledgement goes out, because the sent total grows as soon as it
    // arrives.
    const std::uint64_t limit = std::min(acknowledged, raw_.chunkBytes()) + window;
    raw_.send(Json{{"t", "progress"}, {"xfer", kId}, {"offset", acknowledged}});
    pumpUntil([&] { return raw_.chunkBytes() + FileFrameCodec::kMaxChunkData > limit; });
    settle();
    EXPECT_LE(raw_.chunkBytes(), limit);
  }
  // Acknowledging as the data comes lets the whole file through.
  while (raw_.controls("done").empty()) {
    raw_.send(Json{{"t", "progress"}, {"xfer", kId}, {"offset", raw_.chunkBytes()}});
    settle();
  }
  EXPECT_EQ(raw_.chunkBytes(), size);
  EXPECT_EQ(service_->transfers()[0].status, TransferStatus::done);
}

TEST_F(FileTransferProtocolTest, ASenderWhoseWindowStaysFullGivesUpAfterAMinute) {
  start(true);
  test::writeRandomFile(tmp_.file("out.bin"), 4 * kMiB, 12);
  raw_.send(Json{{"t", "get"}, {"xfer", kId}, {"path", tmp_.file("out.bin")}, {"offset", 0}, {"window", kMiB}});
  pumpUntil([&] { return raw_.chunkBytes() + FileFrameCodec::kMaxChunkData > kMiB; });
  settle();
  // One second before the limit the transfer must still be running; the two seconds after that end
  // one second beyond it.
  sched_->advance(FileTransferService::kAcknowledgementLimit - std::chrono::seconds(1));
  settle();
  EXPECT_EQ(service_->transfers()[0].status, TransferStatus::running);
  sched_->advance(std::chrono::seconds(2));
  pumpUntil([&] { return service_->transfers()[0].status == TransferStatus::failed; });
  EXPECT_EQ(service_->transfers()[0].reason, FileTransferReason::kStalled);
  EXPECT_EQ(test::openDescriptorsOn(tmp_.file("out.bin")), 0) << "the file is closed";
}

TEST_F(FileTransferProtocolTest, AReceiverOffersItsWindowAndAcknowledgesOnlyWrittenData) {
  start(true);
  const Json ready = put(tmp_.file("in.bin"), 3 * kMiB);
  ASSERT_EQ(ready["t"], "ready");
  EXPECT_EQ(ready["window"], FileTransferService::kReceiveWindow);
  const std::size_t chunk = FileFrameCodec::kMaxChunkData;
  for (std::uint64_t off = 0; off < 3 * kMiB; off += chunk)
    raw_.sendChunk(kId, off, Bytes(std::min<std::uint64_t>(chunk, 3 * kMiB - off), 0x33));
  // One message for each of the three boundaries. The last chunk ends exactly on 3 MiB, and since
  // no "done" is sent the data stays in the partial file.
  pumpUntil([&] { return progressOffsets().size() == 3; });
  // Every acknowledgement is of bytes already in the partial file.
  for (std::uint64_t acknowledged : progressOffsets())
    EXPECT_LE(acknowledged, std::filesystem::file_size(tmp_.file(partialName("in.bin", 3 * kMiB))));
}

// A peer with the files right that floods requests gets only so many
// transfers, descriptors and partial files; the rest are refused with a
// reason, and the transfer list stays bounded.
TEST_F(FileTransferProtocolTest, AFloodOfRequestsIsRefusedBeyondThePerSessionBounds) {
  start(true);
  // Far larger than the 1 MiB window used below, so a get without acknowledgements cannot finish
  // and keeps its place.
  test::writeRandomFile(tmp_.file("big.bin"), 8 * kMiB, 13);
  // Builds a valid UUID from a number. The ranges used below do not overlap, so no request is
  // ignored for reusing an identifier.
  auto id = [](int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "00000000-0000-4000-8000-%012d", n);
    return std::string(buf);
  };
  // Gets that never acknowledge anything: their pumps stay open.
  for (int i = 0; i < 50; ++i)
    raw_.send(Json{{"t", "get"}, {"xfer", id(i)}, {"path", tmp_.file("big.bin")}, {"offset", 0}, {"window", kMiB}});
  // Each of the 50 gets is answered once, by "meta" if served and by "cancel" if refused.
  pumpUntil([&] { return raw_.controls("meta").size() + raw_.controls("cancel").size() == 50; });
  settle();
  EXPECT_EQ(raw_.controls("meta").size(), FileTransferService::kMaxServedForPeer);
  for (const Json& c : raw_.controls("cancel")) EXPECT_EQ(c["reason"], FileTransferReason::kTooMany);
  EXPECT_LE(test::openDescriptorsOn(tmp_.file("big.bin")), static_cast<int>(FileTransferService::kMaxServedForPeer));
  // Gives the places back; the later requests need them.
  for (const Json& m : raw_.controls("meta")) raw_.send(Json{{"t", "cancel"}, {"xfer", m["xfer"]}});
  pumpUntil([&] { return test::openDescriptorsOn(tmp_.file("big.bin")) == 0; });

  // Puts to new paths, each abandoned after it was accepted: only so many
  // partial files appear.
  raw_.clear();
  for (int i = 100; i < 160; ++i) {
    raw_.send(Json{{"t", "put"}, {"xfer", id(i)}, {"path", tmp_.file("up" + std::to_string(i))}, {"size", 100}});
    // Waits for the answer to this very request: number 100 is the first, hence i - 99.
    pumpUntil([&] { return raw_.controls("ready").size() + raw_.controls("cancel").size() == std::size_t(i - 99); });
    if (!raw_.controls("ready").empty() && raw_.controls("ready").back()["xfer"] == id(i))
      raw_.send(Json{{"t", "cancel"}, {"xfer", id(i)}});
  }
  settle();
  std::size_t partials = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp_.path()))
    if (e.path().string().ends_with(PartialFile::kSuffix)) ++partials;
  // Cancelling an accepted upload leaves its partial file on disk, and it still counts towards the
  // bound.
  EXPECT_EQ(partials, FileTransferService::kMaxPartialFilesForPeer);
  EXPECT_EQ(raw_.controls("ready").size(), FileTransferService::kMaxPartialFilesForPeer);

  // Hundreds of ended requests later the list holds a bounded tail of them
  // (those that come while four still run are refused: they end too).
  raw_.clear();
  for (int i = 200; i < 500; ++i)
    raw_.send(Json{{"t", "get"}, {"xfer", id(i)}, {"path", tmp_.file("missing")}, {"offset", 0}});
  pumpUntil([&] { return raw_.controls("cancel").size() == 300; });
  // Each served to its end before the next comes.
  for (int i = 500; i < 800; ++i) {
    // The offset equals the file size, so nothing is left to send and "done" comes without any
    // acknowledgement.
    raw_.send(Json{{"t", "get"}, {"xfer", id(i)}, {"path", tmp_.file("big.bin")}, {"offset", 8 * kMiB}});
    pumpUntil([&] { return raw_.controls("done").size() == std::size_t(i - 499); });
  }
  EXPECT_LE(service_->transfers().size(), FileTransferService::kMaxEndedForPeerKept + 1);
}

}  // namespace
}  // namespace vx
