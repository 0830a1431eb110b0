// SPDX-License-Identifier: GPL-3.0-or-later
// FileTransferService: browsing, downloading and uploading files over the
// "files" data channel of one session, one instance per session on each
// side. Every frame is a session-cipher frame around a FileFrameCodec
// plaintext. This side answers the peer's "ls", "get" and "put" only when
// the session's rights contain files (mayServe, fixed at creation).
//
// Data flow: the sending side pumps a file in chunks of at most 65,483 bytes
// (so each encrypted frame fits the channel's 65,536-byte limit), read from
// the disk about 1 MiB at a time ahead of sending, pausing while the
// receiver's window is full (the receiver acknowledges written data), while
// the channel holds more than 1 MiB (until its buffered-amount-low signal)
// and, when a rate is set with setPacing(), while the token bucket is empty. The receiving side writes
// each chunk that continues at the offset it expects through the transfer's
// one open file (each write is awaited before the next frame is handled),
// reports "progress" whenever the received offset crosses a 1 MiB boundary
// and, for a chunk at another offset, the offset it expects. A finished
// download is flushed to the disk before it counts as done here.
//
// A listing answer carries as many entries as fit one frame.
//
// A download's local name is the last segment of the remote path used as a
// plain file name inside the downloads directory: "", "." and ".." are
// refused, so the file never lands outside that directory. Received data is
// written to a partial file (PartialFile) that replaces the target only when
// complete; a chunk past the announced size fails the transfer, and received
// frames wait in a queue of at most kInboundQueueLimit bytes.
//
// Owned through shared_ptr (create()); the engine disposes of it at its
// clean-up. Every coroutine that suspends keeps the service alive and checks
// the disposed flag after each wait. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/crypto/crypto_primitives.h"
#include "app/services/files/file_transfer.h"
#include "app/services/files/local_file_writer.h"
#include "app/services/files/transfer_pacer.h"
#include "app/services/webrtc/data_channel.h"
#include "base/completer.h"
#include "base/json.h"
#include "base/observable.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/timer.h"
#include "protocol/files/file_frame_codec.h"
#include "protocol/files/remote_file_entry.h"

namespace vx {

class FileTransferService : public Observable, public std::enable_shared_from_this<FileTransferService> {
 public:
  // Files above 4 GiB are refused; exactly 4 GiB is allowed.
  static constexpr std::uint64_t kMaxFileSize = 4294967296ULL;
  // The sending side queues chunks while the channel holds at most
  // kBufferedHighWater bytes, and goes on when the channel signals that it
  // fell to kBufferedLowWater (looking again every kBufferedPoll should the
  // signal be missed). A small queue keeps the SCTP association that the
  // control channel shares from holding seconds of file data.
  static constexpr std::uint64_t kBufferedHighWater = 1048576;
  static constexpr std::uint64_t kBufferedLowWater = 262144;
  static constexpr Duration kBufferedPoll = std::chrono::milliseconds(20);
  // File data read from the disk in one go by the sending side.
  static constexpr std::size_t kReadAhead = 16 * FileFrameCodec::kMaxChunkData;
  static constexpr Duration kListingLimit = std::chrono::seconds(15);
  static constexpr Duration kReadyLimit = std::chrono::seconds(20);
  static constexpr std::uint64_t kProgressStep = 1048576;
  // Frames waiting to be handled hold at most this many bytes; more are dropped.
  static constexpr std::size_t kInboundQueueLimit = 32u * 1024 * 1024;

  // Flow control. The receiving side of a transfer offers a window ("window"
  // on "get" and "ready"): the sender keeps at most that many bytes beyond
  // the last offset the receiver acknowledged as written ("progress"), so
  // the frames of an honest sender always fit the inbound queue. A peer that
  // offers no window is served as before, bounded by the buffered amount.
  static constexpr std::uint64_t kReceiveWindow = 4u * 1024 * 1024;
  // A sender whose window stays full this long gives the transfer up.
  static constexpr Duration kAcknowledgementLimit = std::chrono::seconds(60);
  // Transfers receiving at once on one side, and transfers the peer may
  // have served or received here at once; the peer's requests beyond them
  // are refused ("too_many"), this side's own downloads wait their turn.
  static constexpr std::size_t kMaxReceiving = 6;
  static constexpr std::size_t kMaxServedForPeer = 4;
  static_assert(kMaxReceiving * (kReceiveWindow + kReceiveWindow / 64) < kInboundQueueLimit,
                "the windows of every receiving transfer must fit the inbound queue");
  // New partial files the peer's uploads may create in one session.
  static constexpr std::size_t kMaxPartialFilesForPeer = 32;
  // Ended transfers the peer asked for that the list keeps; older ones go.
  static constexpr std::size_t kMaxEndedForPeerKept = 200;

  // Automatic resumption of this side's own transfers after a lost frame, a
  // stall or a refused burst: at most kMaxResumes times, waiting
  // kFirstResumeDelay, then twice as long each time.
  static constexpr int kMaxResumes = 5;
  static constexpr Duration kFirstResumeDelay = std::chrono::seconds(1);
  // A download that receives nothing this long is asked for again.
  static constexpr Duration kStallLimit = std::chrono::seconds(30);
  static constexpr Duration kStallCheck = std::chrono::seconds(5);

  // The session cipher's frame operations (all may raise). seal turns a
  // buffer with room for the cipher's header before and its tag after the
  // plaintext into the frame in place (SessionCipher::seal).
  struct FrameCipher {
    std::function<Bytes(ByteView)> encrypt;
    std::function<Bytes(ByteView)> decrypt;
    std::function<void(Bytes&)> seal;
  };

  // Where downloads go: `downloads`, or `documents` when there is none.
  struct Directories {
    std::string downloads;
    std::string documents;
    // The user's XDG download and documents directories (the home directory
    // standing in for a missing documents directory).
    static Directories fromUser();
  };

  // Called once for each received file put in its place.
  using TransferDone = std::function<void()>;

  static std::shared_ptr<FileTransferService> create(std::shared_ptr<webrtc::DataChannel> channel, FrameCipher cipher,
                                                     bool mayServe, TransferDone onTransferDone,
                                                     Directories directories = Directories::fromUser());
  ~FileTransferService() override;
  FileTransferService(const FileTransferService&) = delete;
  FileTransferService& operator=(const FileTransferService&) = delete;

  // Browsing side: the peer's listing of `path` ("" for its roots).
  // TimeoutError after 15 s without an answer; CancelledError when a newer
  // listing of the same path replaces this one or the service is disposed.
  Task<std::vector<RemoteFileEntry>> listRemote(std::string path);

  // Downloads the peer's file `remotePath` (size as listed, 0 when unknown)
  // into the downloads directory, resuming a shorter local file of the same
  // name. Returns the running transfer once "get" is sent.
  // FileTransferError "file too large" / "invalid file name"; FileError when
  // the local file cannot be opened.
  Task<FileTransfer> download(std::string remotePath, std::uint64_t size);

  // Uploads `localPath` into the peer's `remoteDirectory`. Returns the
  // running transfer once the peer accepted it. FileTransferError "file too
  // large" or the peer's cancel reason ("too_large", "cancelled"),
  // TimeoutError after 20 s without "ready" (the transfer stays pending).
  Task<FileTransfer> upload(std::string localPath, std::string remoteDirectory);

  // Abandons a pending or running transfer on both sides; the partial file
  // stays for a later resumption. A finished transfer is left as it is.
  // FileTransferError for an unknown identifier.
  Task<void> cancel(std::string xfer);

  // Starts a failed or cancelled transfer of this side's again from where
  // its partial data ends (a download from its partial file, an upload from
  // the peer's). Nothing happens to a pending, running or finished one.
  // FileTransferError for an unknown identifier or one the peer asked for.
  Task<void> retry(std::string xfer);

  // Serving side: this side's roots and listings as the peer sees them.
  Task<std::vector<std::string>> roots();
  Task<std::vector<RemoteFileEntry>> listLocal(std::string path);

  // Every transfer of the session, in creation order.
  const std::vector<FileTransfer>& transfers() const { return transfers_; }
  // Bytes of received frames waiting to be handled.
  std::size_t inboundQueuedBytes() const { return inboxBytes_; }

  // Limits the rate of file data sent (bytes per second) while a video track
  // is live so that transfers do not starve it; nullopt lifts the limit.
  void setPacing(std::optional<std::uint64_t> bytesPerSecond) { pacer_.setRate(bytesPerSecond); }
  std::optional<std::uint64_t> pacing() const { return pacer_.rate(); }

  // Stops the pumps at their next step, closes every open receiving file,
  // fails pending waits with CancelledError and stops reading the channel.
  // A second call does nothing.
  void dispose();
  bool disposed() const { return disposed_; }

 private:
  FileTransferService(std::shared_ptr<webrtc::DataChannel> channel, FrameCipher cipher, bool mayServe,
                      TransferDone onTransferDone, Directories directories);

  struct PendingListing {
    std::uint64_t id = 0;
    Completer<std::vector<RemoteFileEntry>> result;
  };

  // By the transfer's own identifier (the public operations), or by the
  // identifier of its current attempt on the channel (the peer's frames).
  FileTransfer* find(const std::string& xfer);
  FileTransfer* findWire(const std::string& wire);
  // This side's own transfers have a remote path; the peer's have none.
  static bool ownTransfer(const FileTransfer& t) { return !t.remotePath.empty(); }
  std::size_t receivingCount() const;
  std::size_t servedForPeerRunning() const;
  void forgetOldTransfersOfPeer();
  void changed();
  void sendControl(const Json& message);
  void onChannelState(webrtc::DataChannelState state);
  // Completes once the channel holds at most kBufferedHighWater bytes.
  Task<void> waitForRoom();
  void onBufferedAmountLow();

  // Inbound frames are handled one at a time, in arrival order.
  void onMessage(const Bytes& frame);
  Task<void> drain();
  Task<void> handleFrame(Bytes frame);
  Task<void> handleControl(const Json& message);
  Task<void> handleChunk(FileFrameCodec::Chunk chunk);
  Task<void> onLs(const Json& message);
  void onLsResult(const Json& message);
  Task<void> onGet(const std::string& xfer, const Json& message);
  Task<void> onPut(const std::string& xfer, const Json& message);
  void onDone(const std::string& xfer);
  void onCancel(const std::string& xfer, const Json& message);

  // Sends a transfer's file from its offset to its size (sending side), as
  // the attempt `wire`; it stops when a resumption replaces that attempt.
  Task<void> pump(std::string wire);
  // Completes once the receiver's window has room for `length` bytes at
  // `position`; FileTransferError "stalled" after kAcknowledgementLimit.
  Task<void> waitForWindow(std::string wire, std::uint64_t position, std::size_t length);
  void onProgress(const std::string& wire, const Json& message);

  // Resumption (file_transfer_resume.cc). A download asks again under a
  // fresh identifier from its offset, keeping its file; an upload announces
  // itself again and goes on from the offset the receiver accepts.
  void resumeDownload(FileTransfer& t, const std::string& reason);
  Task<void> askAgain(std::string xfer, std::string wire, Duration wait);
  void resumeUpload(FileTransfer& t, const std::string& reason);
  Task<void> announceAgain(std::string xfer, std::string wire, Duration wait);
  static Duration resumeDelay(int resumes);
  void checkStalls();
  // Starts downloads that waited for a free receiving slot.
  void startQueued();
  Task<void> startDownload(std::string xfer);
  void markActivity(const std::string& wire);
  // A download waits for a receiving slot (changed() starts it).
  void queue(FileTransfer& t);
  // Records the window a receiver offers for the attempt `wire` from offset
  // on (at least one chunk, or nothing could ever be sent); 0: none offered.
  void offerWindow(const std::string& wire, std::uint64_t window, std::uint64_t offset);
  // Ends a transfer of this side's that used up its resumptions; true when
  // it did.
  bool gaveUp(FileTransfer& t, const std::string& reason);
  // Flushes and closes a finished download, then marks it done.
  Task<void> finishDownload(std::string xfer, std::shared_ptr<LocalFileWriter> file);
  void abandonReceivingFile(const std::string& wire);
  // Forgets the receiver's window of an attempt, waking its sender.
  void dropWindow(const std::string& wire);
  // Stops receiving a transfer: its file is closed (the partial data stays),
  // it becomes failed and the sender is told with a "cancel" carrying reason.
  void failReceiving(const std::string& wire, const std::string& reason);

  std::shared_ptr<webrtc::DataChannel> channel_;
  FrameCipher cipher_;
  const bool mayServe_;
  TransferDone onTransferDone_;
  Directories directories_;

  std::vector<FileTransfer> transfers_;
  std::map<std::string, PendingListing> pendingListings_;
  std::uint64_t nextListingId_ = 1;
  std::map<std::string, std::shared_ptr<LocalFileWriter>> receiving_;
  std::map<std::string, Completer<std::uint64_t>> pendingAcceptances_;
  // The sending side's view of a receiver's window, by attempt.
  struct Window {
    std::uint64_t size = 0;  // 0: the receiver offered none
    std::uint64_t acknowledged = 0;
    std::optional<Completer<void>> moved;
  };
  std::map<std::string, Window> windows_;
  // When each receiving attempt last got data (monotonic microseconds).
  std::map<std::string, std::int64_t> lastActivity_;
  Timer stallCheck_;
  std::size_t partialFilesForPeer_ = 0;
  // Set when a download starts waiting for a receiving slot, so that
  // changed() (run for every chunk) looks for one only then.
  bool queued_ = false;
  // The peer's uploads whose last chunk's "progress" already reported the
  // whole file (no second report once it is in place).
  std::set<std::string> reportedWhole_;

  std::deque<Bytes> inbox_;
  std::size_t inboxBytes_ = 0;
  bool inboxOverflowLogged_ = false;
  bool draining_ = false;
  bool disposed_ = false;
  TransferPacer pacer_;
  // Completed by the channel's low signal; senders waiting for room share it.
  std::optional<Completer<void>> room_;
  Subscription bufferedLow_;
  Subscription messages_;
  Subscription channelStates_;
  // Control frames written while the channel was still connecting (a panel
  // opened right after the session connected): sent in order once it opens.
  std::vector<Bytes> unsentControl_;
};

}  // namespace vx
