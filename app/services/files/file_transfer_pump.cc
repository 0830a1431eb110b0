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

Task<void> FileTransferService::pump(std::string wire) {
  auto self = shared_from_this();
  // The transfer while this attempt is the one sending it.
  auto sending = [this, &wire]() -> FileTransfer* {
    FileTransfer* t = findWire(wire);
    return !disposed_ && t && t->status == TransferStatus::running ? t : nullptr;
  };
  FileTransfer* t = sending();
  if (!t) co_return;

  // Chunk frames are built where the file data is read: the cipher's header
  // and the chunk header in front, room for the tag behind.
  constexpr std::size_t kFront = SessionCipher::kHeaderSize + FileFrameCodec::kChunkHeaderSize;
  constexpr std::size_t kBack = crypto::kAeadTagSize;
  const auto id = FileFrameCodec::uuidBytes(wire);
  std::unique_ptr<LocalFileReader> file;
  std::string failure;
  try {
    if (!id) throw FileTransferError("transfer identifier is not a UUID");
    file = co_await LocalFileReader::open(t->localPath);
    if (!(t = sending())) throw CancelledError();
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
      std::vector<Bytes> frames;
      try {
        frames = co_await std::move(batch);
      } catch (const FileError&) {
        failure = FileTransferReason::kReadFailed;
        throw;
      }
      // The file shrank since its size was taken: it cannot be sent whole.
      if (frames.empty()) break;
      readNext();
      for (Bytes& frame : frames) {
        const std::size_t length = frame.size() - kFront - kBack;
        if (!(t = sending())) {
          stopped = true;
          break;
        }
        // Never more than the receiver's window beyond what it has written.
        try {
          co_await waitForWindow(wire, t->offset, length);
        } catch (const FileTransferError&) {
          failure = FileTransferReason::kStalled;
          throw;
        }
        // Several pumps share the channel and this limit.
        co_await waitForRoom();
        if (sending()) co_await pacer_.acquire(length);
        // Cancelled meanwhile: the chunk must not go out.
        if (!(t = sending())) {
          stopped = true;
          break;
        }
        // Unlike a control message, a chunk that cannot be sent fails its
        // transfer: dropping it would let the transfer finish as "done"
        // with a gap.
        if (channel_->state() != webrtc::DataChannelState::open) {
          failure = FileTransferReason::kChannelClosed;
          throw FileTransferError("files channel is not open");
        }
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
  } catch (const CancelledError&) {
    // Cancelled or replaced while the file was opening.
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("files send failed: ") + e.what());
    if (failure.empty()) failure = FileTransferReason::kReadFailed;
  }
  if (file) file->close();
  if (disposed_) co_return;
  t = findWire(wire);
  if (t && t->status == TransferStatus::running) {
    const bool complete = failure.empty() && t->offset >= t->size;
    if (complete) {
      t->status = TransferStatus::done;
      sendControl(Json{{"t", "done"}, {"xfer", wire}});
    } else if (ownTransfer(*t) && failure == FileTransferReason::kStalled) {
      // This side's upload whose receiver stopped acknowledging: announced
      // again, the receiver's partial file tells where to go on.
      resumeUpload(*t, failure);
    } else {
      // A read or send failure is not told to the peer (it keeps its side
      // open until the session ends); only a complete file is announced as
      // done.
      t->status = TransferStatus::failed;
      t->reason = failure.empty() ? FileTransferReason::kReadFailed : failure;
    }
  }
  if (FileTransfer* now = findWire(wire); !now || now->wire != wire || now->status != TransferStatus::running)
    dropWindow(wire);
  changed();
}

Task<void> FileTransferService::waitForWindow(std::string wire, std::uint64_t position, std::size_t length) {
  while (!disposed_) {
    auto it = windows_.find(wire);
    if (it == windows_.end()) co_return;
    Window& w = it->second;
    if (position + length <= w.acknowledged + w.size) co_return;
    if (!w.moved) w.moved.emplace();
    Completer<void> moved = *w.moved;
    try {
      co_await moved.future(kAcknowledgementLimit);
    } catch (const TimeoutError&) {
      throw FileTransferError(FileTransferReason::kStalled);
    }
  }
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
  if (!complete) {
    log(LogLevel::kWarning,
        "files download incomplete: " + std::to_string(t->offset) + " of " + std::to_string(t->size));
    t->reason = FileTransferReason::kIncomplete;
  } else if (!flushed) {
    t->reason = FileTransferReason::kWriteFailed;
  }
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
    if (!placed) t->reason = FileTransferReason::kWriteFailed;
  }
  t->status = placed ? TransferStatus::done : TransferStatus::failed;
  // The peer's upload: its sender learns that the file is in place (a
  // "progress" at the full size, which a sender may ignore), unless the
  // last chunk's boundary report already said so.
  if (placed && !ownTransfer(*t) && !reportedWhole_.count(xfer))
    sendControl(Json{{"t", "progress"}, {"xfer", t->wire}, {"offset", t->size}});
  reportedWhole_.erase(xfer);
  changed();
  if (placed && onTransferDone_) onTransferDone_();
}

}  // namespace vx
