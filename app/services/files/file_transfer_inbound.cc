// SPDX-License-Identifier: GPL-3.0-or-later
// FileTransferService: frames from the peer (control messages and chunks).
#include <glib.h>

#include <variant>
#include <vector>

#include "app/services/files/file_listing.h"
#include "app/services/files/file_names.h"
#include "app/services/files/file_transfer_service.h"
#include "base/json_read.h"
#include "base/log.h"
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
  // the queue without end: past the bound frames are dropped (a download
  // that loses a chunk fails instead of ending short).
  if (inboxBytes_ + frame.size() > kInboundQueueLimit) {
    if (!inboxOverflowLogged_) {
      log(LogLevel::kWarning, "files frame dropped: inbound queue full");
      // The dropped frame may have been any receiving transfer's chunk or
      // its "done": each of them has a hole or would never end, so each
      // fails now and its sender is told.
      std::vector<std::string> receiving;
      for (const auto& entry : receiving_) receiving.push_back(entry.first);
      for (const auto& xfer : receiving) failReceiving(xfer, "queue_full");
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
    FileTransfer* t = find(xfer);
    if (t && t->size == 0 && size > kMaxFileSize && receiving_.count(t->xfer)) {
      failReceiving(t->xfer, "too_large");
    } else if (t && t->size == 0) {
      t->size = size;
    }
  } else if (type == "ready") {
    const std::uint64_t offset = readCount(message, "offset");
    if (auto it = pendingAcceptances_.find(xfer); it != pendingAcceptances_.end()) {
      auto acceptance = it->second;
      pendingAcceptances_.erase(it);
      acceptance.complete(offset);
    }
  } else if (type == "done") {
    onDone(xfer);
  } else if (type == "cancel") {
    onCancel(xfer, message);
  } else if (type == "progress") {
    // The sender keeps its own offset: every chunk it sends carries the file
    // position of its data, and the receiver only takes data that continues
    // where it expects, so there is nothing to correct here.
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
  // Chunks carry the identifier as 16 bytes, so it must be a UUID; one
  // already in use would mix two transfers' data.
  if (!FileFrameCodec::uuidBytes(xfer) || find(xfer)) co_return;
  const auto size = co_await LocalFileReader::regularFileSize(path);
  if (disposed_) co_return;
  if (!size) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", "not_found"}});
    co_return;
  }
  if (*size > kMaxFileSize) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", "too_large"}});
    co_return;
  }
  if (find(xfer)) co_return;
  transfers_.push_back(FileTransfer{xfer, FileNames::lastSegment(path), *size, TransferDirection::upload, "", path,
                                    offset, TransferStatus::running});
  sendControl(Json{{"t", "meta"}, {"xfer", xfer}, {"size", *size}});
  spawn(pump(xfer), "files send failed: ");
  changed();
}

Task<void> FileTransferService::onPut(const std::string& xfer, const Json& message) {
  auto self = shared_from_this();
  const std::string path = readString(message, "path");
  const std::uint64_t size = readCount(message, "size");
  if (!FileFrameCodec::uuidBytes(xfer) || find(xfer)) co_return;
  if (size > kMaxFileSize) {
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}, {"reason", "too_large"}});
    co_return;
  }
  // Written to a partial file that replaces the target once complete; only
  // a partial file of an upload to the same path with the same size resumes.
  const std::string partial = PartialFile::pathFor(path, path, size);
  const auto existing = co_await LocalFileReader::regularFileSize(partial);
  if (disposed_ || find(xfer)) co_return;
  const std::uint64_t resume = existing && *existing < size ? *existing : 0;
  transfers_.push_back(FileTransfer{xfer, FileNames::lastSegment(path), size, TransferDirection::download, "", path,
                                    resume, TransferStatus::running});
  std::shared_ptr<LocalFileWriter> file;
  // The partial file could be written beside a folder of that name, but
  // never renamed over it: refused now, not after every byte has come.
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    log(LogLevel::kWarning, "files write failed: the target is a folder");
  } else {
    try {
      file = co_await LocalFileWriter::open(
          partial, resume == 0 ? LocalFileWriter::Mode::truncate : LocalFileWriter::Mode::append);
    } catch (const std::exception& e) {
      log(LogLevel::kWarning, std::string("files write failed: ") + e.what());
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
    if (t->status == TransferStatus::running) t->status = TransferStatus::failed;
    sendControl(Json{{"t", "cancel"}, {"xfer", xfer}});
  } else if (t->status != TransferStatus::running) {
    file->close();  // the uploader cancelled while the file was opening
  } else {
    receiving_[xfer] = std::move(file);
    sendControl(Json{{"t", "ready"}, {"xfer", xfer}, {"offset", resume}});
  }
  changed();
}

void FileTransferService::onDone(const std::string& xfer) {
  FileTransfer* t = find(xfer);
  auto it = receiving_.find(xfer);
  // Only a download still receiving can finish; a late "done" for a transfer
  // that was cancelled or failed here must not turn it into a success.
  if (!t || it == receiving_.end() || t->status != TransferStatus::running) return;
  auto file = std::move(it->second);
  receiving_.erase(it);
  spawn(finishDownload(xfer, std::move(file)), "files write failed: ");
}

void FileTransferService::onCancel(const std::string& xfer, const Json& message) {
  const std::string reason = readString(message, "reason");
  abandonReceivingFile(xfer);
  if (FileTransfer* t = find(xfer); t && t->status == TransferStatus::running) t->status = TransferStatus::cancelled;
  if (auto it = pendingAcceptances_.find(xfer); it != pendingAcceptances_.end()) {
    auto acceptance = it->second;
    pendingAcceptances_.erase(it);
    acceptance.fail(FileTransferError(reason.empty() ? "cancelled" : reason));
  }
}

Task<void> FileTransferService::handleChunk(FileFrameCodec::Chunk chunk) {
  auto self = shared_from_this();
  auto it = receiving_.find(chunk.xfer);
  FileTransfer* t = find(chunk.xfer);
  if (it == receiving_.end() || !t) co_return;
  if (chunk.offset != t->offset) {
    sendControl(Json{{"t", "progress"}, {"xfer", t->xfer}, {"offset", t->offset}});
    co_return;
  }
  const std::string xfer = t->xfer;
  const std::uint64_t length = chunk.data.size();
  // Not one byte past the size the sender announced: a peer must not fill
  // the disk beyond what the user agreed to receive.
  if (t->offset > t->size || length > t->size - t->offset) {
    log(LogLevel::kWarning, "files chunk past the announced size: " + std::to_string(t->offset + length) + " of " +
                                std::to_string(t->size));
    failReceiving(xfer, "too_large");
    changed();
    co_return;
  }
  auto file = it->second;
  try {
    if (length > 0) co_await file->write(std::move(chunk.data));
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("files write failed: ") + e.what());
    if (disposed_) co_return;
    if (auto cur = receiving_.find(xfer); cur != receiving_.end() && cur->second == file) abandonReceivingFile(xfer);
    if (FileTransfer* now = find(xfer); now->status == TransferStatus::running) now->status = TransferStatus::failed;
    changed();
    co_return;
  }
  if (disposed_) co_return;
  // Cancelled during the write: the bytes are in the file (a resumption
  // finds them there) but the transfer no longer counts them.
  auto cur = receiving_.find(xfer);
  if (cur == receiving_.end() || cur->second != file) co_return;
  t = find(xfer);
  const std::uint64_t before = t->offset;
  t->offset += length;
  // Chunks rarely end exactly on a MiB boundary: report every boundary crossed.
  if (before / kProgressStep != t->offset / kProgressStep)
    sendControl(Json{{"t", "progress"}, {"xfer", xfer}, {"offset", t->offset}});
  changed();
}

}  // namespace vx
