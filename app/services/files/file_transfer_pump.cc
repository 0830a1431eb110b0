// SPDX-License-Identifier: GPL-3.0-or-later
// FileTransferService: the sending side's pump and the end of a download.
#include <algorithm>

#include "app/services/files/file_transfer_service.h"
#include "base/blocking_call.h"
#include "base/completer.h"
#include "base/errors.h"
#include "base/log.h"
#include "protocol/files/file_frame_codec.h"

#include "app/services/crypto/session_cipher.h"
#include "app/services/files/local_file_reader.h"
#include "app/services/files/partial_file.h"

namespace vx {

Task<void> FileTransferService::pump(std::string xfer) {
  auto self = shared_from_this();
  auto sending = [this, &xfer]() -> FileTransfer* {
    FileTransfer* t = find(xfer);
    return !disposed_ && t && t->status == TransferStatus::running ? t : nullptr;
  };
  FileTransfer* t = sending();
  if (!t) co_return;

  // Chunk frames are built where the file data is read: the cipher's header
  // and the chunk header in front, room for the tag behind.
  constexpr std::size_t kFront = SessionCipher::kHeaderSize + FileFrameCodec::kChunkHeaderSize;
  constexpr std::size_t kBack = crypto::kAeadTagSize;
  const auto id = FileFrameCodec::uuidBytes(xfer);
  std::unique_ptr<LocalFileReader> file;
  bool failed = false;
  try {
    if (!id) throw FileTransferError("transfer identifier is not a UUID");
    file = co_await LocalFileReader::open(t->localPath);
    const std::uint64_t size = t->size;
    std::uint64_t readAt = t->offset;
    // One worker call reads the next kReadAhead bytes while the previous
    // ones are encrypted and sent.
    std::optional<Task<std::vector<Bytes>>> reading;
    auto readNext = [&] {
      if (readAt >= size) return;
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, size - readAt));
      reading.emplace(file->readPieces(readAt, n, FileFrameCodec::kMaxChunkData, kFront, kBack));
      readAt += n;
    };
    readNext();
    bool stopped = false;
    while (reading && !stopped) {
      Task<std::vector<Bytes>> batch = std::move(*reading);
      reading.reset();
      std::vector<Bytes> frames = co_await std::move(batch);
      // The file shrank since its size was taken: it cannot be sent whole.
      if (frames.empty()) break;
      readNext();
      for (Bytes& frame : frames) {
        // Several pumps share the channel and this limit.
        co_await waitForRoom();
        const std::size_t length = frame.size() - kFront - kBack;
        if (sending()) co_await pacer_.acquire(length);
        // Cancelled meanwhile: the chunk must not go out.
        if (!(t = sending())) {
          stopped = true;
          break;
        }
        // Unlike a control message, a chunk that cannot be sent fails its
        // transfer: dropping it would let the transfer finish as "done"
        // with a gap.
        if (channel_->state() != webrtc::DataChannelState::open) throw FileTransferError("files channel is not open");
        const std::uint64_t position = t->offset;
        FileFrameCodec::writeChunkHeader(frame.data() + SessionCipher::kHeaderSize, *id, position);
        cipher_.seal(frame);
        co_await channel_->send(std::move(frame));
        if (!(t = sending())) {
          stopped = true;
          break;
        }
        t->offset = position + length;
        changed();
      }
    }
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("files send failed: ") + e.what());
    failed = true;
  }
  if (file) file->close();
  if (disposed_) co_return;
  t = find(xfer);
  if (t && t->status == TransferStatus::running) {
    // A read or send failure is not told to the peer (it keeps its side open
    // until the session ends); only a complete file is announced as done.
    if (failed || t->offset < t->size) {
      t->status = TransferStatus::failed;
    } else {
      t->status = TransferStatus::done;
      sendControl(Json{{"t", "done"}, {"xfer", xfer}});
    }
  }
  changed();
}

Task<void> FileTransferService::waitForRoom() {
  while (!disposed_ && channel_->bufferedAmount() > kBufferedHighWater) {
    if (!room_) room_.emplace();
    Completer<void> room = *room_;
    try {
      co_await room.future(kBufferedPoll);
    } catch (const TimeoutError&) {
      // The low signal can be missed: look again.
    }
  }
}

void FileTransferService::onBufferedAmountLow() {
  if (!room_) return;
  Completer<void> room = std::move(*room_);
  room_.reset();
  room.complete();
}

Task<void> FileTransferService::finishDownload(std::string xfer, std::shared_ptr<LocalFileWriter> file) {
  auto self = shared_from_this();
  const std::string partial = file->path();
  bool flushed = true;
  try {
    co_await file->flushAndClose();
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("files write failed: ") + e.what());
    flushed = false;
  }
  if (disposed_) co_return;
  FileTransfer* t = find(xfer);
  // A cancel that arrived while flushing wins.
  if (!t || t->status != TransferStatus::running) co_return;
  // "done" says every byte was sent, not that every byte arrived: a chunk
  // dropped on the way (a frame that failed to decrypt) leaves a gap after
  // which nothing more was written. A short file is a failure, kept on the
  // disk as a partial file for a later resumption.
  const bool complete = t->offset == t->size;
  if (!complete)
    log(LogLevel::kWarning,
        "files download incomplete: " + std::to_string(t->offset) + " of " + std::to_string(t->size));
  bool placed = false;
  if (flushed && complete) {
    // Only now does the received file take the target's name.
    const std::string target = t->localPath;
    std::function<void()> rename = [partial, target] { PartialFile::complete(partial, target); };
    try {
      co_await runBlocking(std::move(rename));
      placed = true;
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("files write failed: ") + e.what());
    }
    if (disposed_) co_return;
    t = find(xfer);
    if (!t || t->status != TransferStatus::running) co_return;
  }
  t->status = placed ? TransferStatus::done : TransferStatus::failed;
  changed();
  if (placed && onTransferDone_) onTransferDone_();
}

}  // namespace vx
