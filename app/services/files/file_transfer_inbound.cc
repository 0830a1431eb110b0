// SPDX-License-Identifier: GPL-3.0-or-later
// FileTransferService: frames from the peer (control messages and chunks).
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <variant>
#include <vector>

#include "app/services/files/file_listing.h"
#include "app/services/files/file_names.h"
#include "app/services/files/file_transfer_service.h"
#include "base/json_read.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "protocol/files/file_frame_codec.h"

#include "app/services/crypto/session_cipher.h"
#include "app/services/files/local_file_reader.h"
#include "app/services/files/partial_file.h"

namespace vx {
namespace {

std::uint64_t readCount(const Json& message, std::string_view key) {
  const std::int64_t v = readInt(message, key, 0);
  if (v < 0) throw JsonDecodeError("\"" + std::string(key) + "\" is negative");
  return static_cast<std::uint64_t>(v);
}

// The "ls_result" for path with as many of the entries, in order, as fit
// one encrypted frame: a larger answer could not be sent at all and the
// browsing side would only see its wait run out.
Json listingReply(const std::string& path, const std::vector<RemoteFileEntry>& entries, std::size_t& kept) {
  Json reply{{"t", "ls_result"}, {"path", path}, {"items", Json::array()}};
  std::size_t frameSize = FileFrameCodec::encodeControl(reply).size() + SessionCipher::kOverhead;
  Json& items = reply["items"];
  kept = 0;
  for (const auto& e : entries) {
    Json item = e.toJson();
    const std::size_t itemSize =
        item.dump(-1, ' ', false, Json::error_handler_t::replace).size() + (items.empty() ? 0 : 1);
    if (frameSize + itemSize > webrtc::kMaxDataChannelMessage) break;
    frameSize += itemSize;
    items.push_back(std::move(item));
    ++kept;
  }
  return reply;
}

}  // namespace

void FileTransferService::onMessage(const Bytes& frame) {
  if (disposed_) return;
  // A peer that sends faster than the disk takes the data must not grow
  // the queue without end: past the bound frames are dropped. An honest
  // sender keeps to the windows offered, so only one that ignores them (or
  // offers of an earlier version without windows) gets here.
  if (inboxBytes_ + frame.size() > kInboundQueueLimit) {
    if (!inboxOverflowLogged_) {
      log(LogLevel::kWarning, "files frame dropped: inbound queue full");
      // The dropped frame may have been any receiving transfer's chunk or
      // its "done": each of them has a hole or would never end. This side's
      // own downloads ask again from where their file ends; the peer's
      // uploads fail and their sender is told (it resumes them itself).
      std::vector<std::string> receiving;
      for (const auto& entry : receiving_) receiving.push_back(entry.first);
      for (const auto& wire : receiving) {
        FileTransfer* t = findWire(wire);
        if (t && ownTransfer(*t)) {
          resumeDownload(*t, FileTransferReason::kQueueFull);
        } else {
          failReceiving(wire, FileTransferReason::kQueueFull);
        }
      }
      if (!receiving.empty()) changed();
    }
    inboxOverflowLogged_ = true;
    return;
  }
  inboxBytes_ += frame.size();
  inbox_.push_back(frame);
  if (!draining_) spawn(drain(), "files frame failed: ");
}

Task<void> FileTransferService::drain() {
  auto self = shared_from_this();
  draining_ = true;
  while (!disposed_ && !inbox_.empty()) {
    Bytes frame = std::move(inbox_.front());
    inbox_.pop_front();
    inboxBytes_ -= frame.size();
    if (inbox_.empty()) inboxOverflowLogged_ = false;
    try {
      co_await handleFrame(std::move(frame));
    } catch (...) {
      // handleFrame logs what it rejects; nothing may stop the queue.
    }
  }
  draining_ = false;
}

Task<void> FileTransferService::handleFrame(Bytes frame) {
  FileFrameCodec::Frame decoded;
  try {
    decoded = FileFrameCodec::decode(cipher_.decrypt(frame));
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("files frame rejected: ") + e.what());
    co_return;
  }
  try {
    if (const Json* message = std::get_if<Json>(&decoded)) {
      co_await handleControl(*message);
    } else if (auto* chunk = std::get_if<FileFrameCodec::Chunk>(&decoded)) {
      co_await handleChunk(std::move(*chunk));
    }
  } catch (const std::exception& e) {
    // A wrongly typed field; nothing was changed for it.
    log(LogLevel::kWarning, std::string("files frame rejected: ") + e.what());
  }
}

Task<void> FileTransferService::handleControl(const Json& message) {
  const std::string type = readString(message, "t");
  const std::string xfer = readString(message, "xfer");
  if (type == "ls") {
    if (!mayServe_) co_return;
    co_await onLs(message);
  } else if (type == "ls_result") {
    onLsResult(message);
  } else if (type == "get") {
    if (!mayServe_) co_return;
    co_await onGet(xfer, message);
    co_return;  // notifies itself, except on its early stops
  } else if (type == "put") {
    if (!mayServe_) co_return;
    co_await onPut(xfer, message);
    co_return;
  } else if (type == "meta") {
    const std::uint64_t size = readCount(message, "size");
    FileTransfer* t = findWire(xfer);
    if (t && t->size == 0 && size > kMaxFileSize && receiving_.count(t->wire)) {
      failReceiving(t->wire, FileTransferReason::kTooLarge);
    } else if (t && t->size == 0) {
      t->size = size;
    }
    if (t) markActivity(t->wire);
  } else if (type == "ready") {
    const std::uint64_t offset = readCount(message, "offset");
    if (auto it = pendingAcceptances_.find(xfer); it != pendingAcceptances_.end()) {
      auto acceptance = it->second;
      pendingAcceptances_.erase(it);
      offerWindow(xfer, readCount(message, "window"), offset);
      acceptance.complete(offset);
    }
  } else if (type == "done") {
    onDone(xfer);
  } else if (type == "cancel") {
    onCancel(xfer, message);
  } else if (type == "progress") {
    onProgress(xfer, message);
  } else {
    co_return;
  }
  changed();
}

Task<void> FileTransferService::onLs(const Json& message) {
  auto self = shared_from_this();
  const std::string path = readString(message, "path");
  const auto entries = co_await FileListing::listLocal(path);
  if (disposed_) co_return;
  std::size_t kept = 0;
  Json reply = listingReply(path, entries, kept);
  if (kept < entries.size())
    log(LogLevel::kWarning,
        "files listing truncated: " + std::to_string(kept) + " of " + std::to_string(entries.size()) + " entries");
  sendControl(reply);
}

void FileTransferService::onLsResult(const Json& message) {
  const std::string path = readString(message, "path");
  std::vector<RemoteFileEntry> items;
  if (const Json* array = readArray(message, "items")) {
    for (const auto& item : *array) items.push_back(RemoteFileEntry::fromJson(item));
  }
  auto it = pendingListings_.find(path);
  if (it == pendingListings_.end()) return;
  auto result = it->second.result;
  pendingListings_.erase(it);
  result.complete(std::move(items));
}

Task<void> FileTransferService::onGet(const std::string& xfer, const Json& message) {
  auto self = shared_from_this();
  const std::string path = readString(message, "path");
  const std::uint64_t offset = readCount(message, "offset");
  const std::uint64_t window = readCount(message, "window");
  // Chunks carry the identifier as 16 bytes, so it must be a UUID; one
  // already in use would mix two transfers' data.
  if (!FileFrameCodec::uuidBytes(xfer) || find(xfer) || findWire(xfer)) co_return;
  // Each served file holds a descriptor, a read-ahead buffer and a pump:
  // a peer gets only so many at once.
  if (servedForPeerRunning() >= kMaxServedForPeer) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", FileTransferReason::kTooMany}});
    co_return;
  }
  const auto size = co_await LocalFileReader::regularFileSize(path);
  if (disposed_) co_return;
  if (!size) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", FileTransferReason::kNotFound}});
    co_return;
  }
  if (*size > kMaxFileSize) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", FileTransferReason::kTooLarge}});
    co_return;
  }
  if (find(xfer) || findWire(xfer)) co_return;
  // Looked at again: other requests may have started while the size was read.
  if (servedForPeerRunning() >= kMaxServedForPeer) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", FileTransferReason::kTooMany}});
    co_return;
  }
  transfers_.push_back(FileTransfer{xfer, FileNames::lastSegment(path), *size, TransferDirection::upload, "", path,
                                    offset, TransferStatus::running, "", 0, xfer});
  forgetOldTransfersOfPeer();
  offerWindow(xfer, window, offset);
  sendControl(Json{{"t", "meta"}, {"xfer", xfer}, {"size", *size}});
  spawn(pump(xfer), "files send failed: ");
  changed();
}

Task<void> FileTransferService::onPut(const std::string& xfer, const Json& message) {
  auto self = shared_from_this();
  const std::string path = readString(message, "path");
  const std::uint64_t size = readCount(message, "size");
  if (!FileFrameCodec::uuidBytes(xfer) || find(xfer) || findWire(xfer)) co_return;
  if (size > kMaxFileSize) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", FileTransferReason::kTooLarge}});
    co_return;
  }
  auto refuseTooMany = [&] {
    if (servedForPeerRunning() < kMaxServedForPeer && receivingCount() < kMaxReceiving) return false;
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", FileTransferReason::kTooMany}});
    return true;
  };
  if (refuseTooMany()) co_return;
  // Written to a partial file that replaces the target once complete; only
  // a partial file of an upload to the same path with the same size resumes.
  const std::string partial = PartialFile::pathFor(path, path, size);
  const auto existing = co_await LocalFileReader::regularFileSize(partial);
  if (disposed_ || find(xfer) || findWire(xfer) || refuseTooMany()) co_return;
  // Every new partial file stays on the disk until its upload completes: a
  // peer may leave only so many behind in one session.
  if (!existing && partialFilesForPeer_ >= kMaxPartialFilesForPeer) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", FileTransferReason::kTooMany}});
    co_return;
  }
  if (!existing) ++partialFilesForPeer_;
  const std::uint64_t resume = existing && *existing < size ? *existing : 0;
  transfers_.push_back(FileTransfer{xfer, FileNames::lastSegment(path), size, TransferDirection::download, "", path,
                                    resume, TransferStatus::running, "", 0, xfer});
  forgetOldTransfersOfPeer();
  std::shared_ptr<LocalFileWriter> file;
  std::string failure = FileTransferReason::kWriteFailed;
  // The partial file could be written beside a folder of that name, but
  // never renamed over it: refused now, not after every byte has come.
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    log(LogLevel::kWarning, "files write failed: the target is a folder");
  } else {
    try {
      file = co_await LocalFileWriter::open(
          partial, resume == 0 ? LocalFileWriter::Mode::truncate : LocalFileWriter::Mode::append);
    } catch (const FileError& e) {
      log(LogLevel::kWarning, std::string("files write failed: ") + e.what());
      if (e.code() == ENOSPC) failure = FileTransferReason::kDiskFull;
    }
  }
  if (disposed_) {
    if (file) file->close();
    co_return;
  }
  FileTransfer* t = find(xfer);
  if (!file) {
    // Without a file nothing can be received: tell the uploader at once
    // instead of letting it send into the void.
    if (t->status == TransferStatus::running) {
      t->status = TransferStatus::failed;
      t->reason = failure;
    }
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}});
  } else if (t->status != TransferStatus::running) {
    file->close();  // the uploader cancelled while the file was opening
  } else {
    receiving_[xfer] = std::move(file);
    markActivity(xfer);
    sendControl(Json{{"t", "ready"}, {"xfer", xfer}, {"offset", resume}, {"window", kReceiveWindow}});
  }
  changed();
}

void FileTransferService::onDone(const std::string& wire) {
  FileTransfer* t = findWire(wire);
  auto it = receiving_.find(wire);
  // Only a download still receiving can finish; a late "done" for a transfer
  // that was cancelled or failed here must not turn it into a success.
  if (!t || it == receiving_.end() || t->status != TransferStatus::running) return;
  // Every byte was sent but not every byte arrived (a frame was lost on the
  // way): this side's own download asks for the rest.
  if (ownTransfer(*t) && t->offset < t->size) {
    resumeDownload(*t, FileTransferReason::kIncomplete);
    return;
  }
  // The peer's upload with a hole: its sender is told, and one that can
  // resume sends the rest under a new announcement.
  if (t->offset < t->size) {
    log(LogLevel::kWarning,
        "files download incomplete: " + std::to_string(t->offset) + " of " + std::to_string(t->size));
    failReceiving(wire, FileTransferReason::kIncomplete);
    return;
  }
  auto file = std::move(it->second);
  receiving_.erase(it);
  lastActivity_.erase(wire);
  spawn(finishDownload(t->xfer, std::move(file)), "files write failed: ");
}

void FileTransferService::onCancel(const std::string& wire, const Json& message) {
  const std::string reason = readString(message, "reason");
  FileTransfer* t = findWire(wire);
  // A refusal this side can outlast (a burst refused, a receiver that was
  // busy or lost a frame) is tried again; the others end the transfer.
  const bool passing = reason == FileTransferReason::kTooMany || reason == FileTransferReason::kQueueFull ||
                       reason == FileTransferReason::kIncomplete || reason == FileTransferReason::kStalled;
  // The receiver of this side's upload says data is missing after "done"
  // went out: the upload is not finished after all.
  if (t && ownTransfer(*t) && t->direction == TransferDirection::upload && t->status == TransferStatus::done &&
      reason == FileTransferReason::kIncomplete) {
    t->status = TransferStatus::running;
  }
  if (t && ownTransfer(*t) && t->status == TransferStatus::running && passing) {
    if (t->direction == TransferDirection::download) {
      resumeDownload(*t, reason);
    } else {
      resumeUpload(*t, reason);
    }
    return;
  }
  abandonReceivingFile(wire);
  dropWindow(wire);
  if (t && t->status == TransferStatus::running) {
    t->status = TransferStatus::cancelled;
    t->reason = reason.empty() ? FileTransferReason::kCancelledByPeer : reason;
  }
  if (auto it = pendingAcceptances_.find(wire); it != pendingAcceptances_.end()) {
    auto acceptance = it->second;
    pendingAcceptances_.erase(it);
    acceptance.fail(FileTransferError(reason.empty() ? "cancelled" : reason));
  }
}

void FileTransferService::onProgress(const std::string& wire, const Json& message) {
  // The receiver's acknowledgement of what it has written: it moves the
  // window of a sender that was offered one. It can never acknowledge more
  // than was sent.
  const std::uint64_t offset = readCount(message, "offset");
  auto it = windows_.find(wire);
  FileTransfer* t = findWire(wire);
  if (!t) return;
  if (t->direction == TransferDirection::upload && ownTransfer(*t))
    t->confirmed = std::max(t->confirmed, std::min(offset, t->offset));
  if (it == windows_.end()) return;
  Window& w = it->second;
  const std::uint64_t acknowledged = std::min(offset, t->offset);
  if (acknowledged <= w.acknowledged) return;
  w.acknowledged = acknowledged;
  if (auto moved = std::exchange(w.moved, std::nullopt)) moved->complete();
}

void FileTransferService::offerWindow(const std::string& wire, std::uint64_t window, std::uint64_t offset) {
  if (window == 0) return;
  windows_[wire] = Window{std::max<std::uint64_t>(window, FileFrameCodec::kMaxChunkData), offset, {}};
}

void FileTransferService::markActivity(const std::string& wire) { lastActivity_[wire] = nowMonotonicMicros(); }

Task<void> FileTransferService::handleChunk(FileFrameCodec::Chunk chunk) {
  auto self = shared_from_this();
  auto it = receiving_.find(chunk.xfer);
  FileTransfer* t = findWire(chunk.xfer);
  if (it == receiving_.end() || !t) co_return;
  if (chunk.offset != t->offset) {
    sendControl(Json{{"t", "progress"}, {"xfer", t->wire}, {"offset", t->offset}});
    // Data beyond the expected offset means a frame was lost: nothing this
    // attempt still sends can be written, so this side's own download asks
    // again from its offset. The peer's upload waits for its sender to go
    // back to the offset just reported (or learns at "done" that data is
    // missing). A chunk before the offset is a repeat.
    if (chunk.offset > t->offset && ownTransfer(*t)) {
      resumeDownload(*t, FileTransferReason::kIncomplete);
      changed();
    }
    co_return;
  }
  const std::string xfer = t->xfer;
  const std::uint64_t length = chunk.data.size();
  // Not one byte past the size the sender announced: a peer must not fill
  // the disk beyond what the user agreed to receive.
  if (t->offset > t->size || length > t->size - t->offset) {
    log(LogLevel::kWarning, "files chunk past the announced size: " + std::to_string(t->offset + length) + " of " +
                                std::to_string(t->size));
    failReceiving(t->wire, FileTransferReason::kTooLarge);
    changed();
    co_return;
  }
  markActivity(t->wire);
  auto file = it->second;
  // The transfer still receives through this file under whatever attempt
  // it is now (a resumption keeps the file open under a fresh identifier).
  auto stillWriting = [this, &xfer, &file]() -> FileTransfer* {
    FileTransfer* now = find(xfer);
    if (!now) return nullptr;
    auto cur = receiving_.find(now->wire);
    return cur != receiving_.end() && cur->second == file ? now : nullptr;
  };
  try {
    if (length > 0) co_await file->write(std::move(chunk.data));
  } catch (const FileError& e) {
    log(LogLevel::kWarning, std::string("files write failed: ") + e.what());
    if (disposed_) co_return;
    if (FileTransfer* now = stillWriting()) {
      // The sender is told: it must not go on sending into a file that
      // cannot take the data (a full disk is no reason to try again).
      failReceiving(now->wire, e.code() == ENOSPC ? FileTransferReason::kDiskFull : FileTransferReason::kWriteFailed);
      changed();
    }
    co_return;
  }
  if (disposed_) co_return;
  // Cancelled during the write: the bytes are in the file (a resumption
  // finds them there) but the transfer no longer counts them.
  t = stillWriting();
  if (!t) co_return;
  const std::uint64_t before = t->offset;
  t->offset += length;
  // Chunks rarely end exactly on a MiB boundary: report every boundary
  // crossed. Each report also acknowledges the data as written.
  if (before / kProgressStep != t->offset / kProgressStep) {
    sendControl(Json{{"t", "progress"}, {"xfer", t->wire}, {"offset", t->offset}});
    if (t->offset == t->size) reportedWhole_.insert(t->xfer);
  }
  changed();
}

}  // namespace vx
