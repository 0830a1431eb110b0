// FileTransferService: the sending side's pump and the end of a download.
#include <algorithm>

#include "app/core/blocking_call.h"
#include "app/core/completer.h"
#include "app/core/log.h"
#include "app/services/files/file_frame_codec.h"
#include "app/services/files/file_transfer_service.h"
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

  std::unique_ptr<LocalFileReader> file;
  bool failed = false;
  try {
    file = co_await LocalFileReader::open(t->localPath);
    for (;;) {
      t = sending();
      if (!t || t->offset >= t->size) break;
      // Several pumps share the channel and this threshold.
      while (sending() && channel_->bufferedAmount() > kBufferedHighWater) co_await delay(kBufferedPoll);
      if (!(t = sending())) break;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(FileFrameCodec::kMaxChunkData, t->size - t->offset));
      co_await pacer_.acquire(want);
      if (!(t = sending())) break;
      const std::uint64_t position = t->offset;
      const Bytes data = co_await file->read(position, want);
      // Cancelled while reading: the chunk must not go out.
      if (!(t = sending())) break;
      // The file shrank since its size was taken: it cannot be sent whole.
      if (data.empty()) break;
      co_await sendChunk(xfer, position, data);
      if (!(t = sending())) break;
      t->offset = position + data.size();
      changed();
    }
  } catch (const std::exception& e) {
    log(std::string("files send failed: ") + e.what());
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

Task<void> FileTransferService::finishDownload(std::string xfer, std::shared_ptr<LocalFileWriter> file) {
  auto self = shared_from_this();
  const std::string partial = file->path();
  bool flushed = true;
  try {
    co_await file->flushAndClose();
  } catch (const std::exception& e) {
    log(std::string("files write failed: ") + e.what());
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
  if (!complete) log("files download incomplete: " + std::to_string(t->offset) + " of " + std::to_string(t->size));
  bool placed = false;
  if (flushed && complete) {
    // Only now does the received file take the target's name.
    const std::string target = t->localPath;
    std::function<void()> rename = [partial, target] { PartialFile::complete(partial, target); };
    try {
      co_await runBlocking(std::move(rename));
      placed = true;
    } catch (const std::exception& e) {
      log(std::string("files write failed: ") + e.what());
    }
    if (disposed_) co_return;
    t = find(xfer);
    if (!t || t->status != TransferStatus::running) co_return;
  }
  t->status = placed ? TransferStatus::done : TransferStatus::failed;
  changed();
  if (placed && events_) events_(kTransferDoneEvent);
}

}  // namespace vx
