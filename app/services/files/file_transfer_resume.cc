// SPDX-License-Identifier: GPL-3.0-or-later
// FileTransferService: this side's own transfers going on by themselves
// after a lost frame, a stall or a refusal that passes (resumption), and
// again when the user asks (retry).
//
// A resumed attempt runs under a fresh identifier on the channel, so frames
// of the abandoned attempt still on their way are dropped, not mixed in. A
// download keeps its open file (its offset is the file's length); an upload
// is announced again and the receiver's partial file tells where it goes on.
#include <algorithm>

#include "app/services/files/file_transfer_service.h"
#include "base/completer.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "base/uuid.h"

namespace vx {

bool FileTransferService::gaveUp(FileTransfer& t, const std::string& reason) {
  if (t.resumes < kMaxResumes) return false;
  log(LogLevel::kWarning, "files transfer failed after " + std::to_string(t.resumes) + " resumptions: " + reason);
  t.status = TransferStatus::failed;
  t.reason = reason;
  return true;
}

Duration FileTransferService::resumeDelay(int resumes) {
  return kFirstResumeDelay * (1 << std::clamp(resumes - 1, 0, 10));
}

void FileTransferService::resumeDownload(FileTransfer& t, const std::string& reason) {
  const std::string old = t.wire;
  auto it = receiving_.find(old);
  if (t.status != TransferStatus::running || it == receiving_.end()) return;
  // The sender stops the abandoned attempt.
  sendControl(Json{{"t", "cancel"}, {"xfer", old}});
  lastActivity_.erase(old);
  if (gaveUp(t, reason)) {
    abandonReceivingFile(old);
    return;
  }
  auto file = std::move(it->second);
  receiving_.erase(it);
  t.wire = newUuid();
  receiving_[t.wire] = std::move(file);
  t.reason = FileTransferReason::kResuming;
  ++t.resumes;
  log(LogLevel::kInfo, "files transfer resuming: " + reason);
  spawn(askAgain(t.xfer, t.wire, resumeDelay(t.resumes)), "files resume failed: ");
}

Task<void> FileTransferService::askAgain(std::string xfer, std::string wire, Duration wait) {
  auto self = shared_from_this();
  co_await delay(wait);
  FileTransfer* t = find(xfer);
  // Cancelled, replaced or disposed of while waiting.
  if (disposed_ || !t || t->wire != wire || t->status != TransferStatus::running || !receiving_.count(wire)) co_return;
  t->reason.clear();
  markActivity(wire);
  sendControl(
      Json{{"t", "get"}, {"xfer", wire}, {"path", t->remotePath}, {"offset", t->offset}, {"window", kReceiveWindow}});
  changed();
}

void FileTransferService::resumeUpload(FileTransfer& t, const std::string& reason) {
  if (t.status != TransferStatus::running) return;
  dropWindow(t.wire);
  if (gaveUp(t, reason)) return;
  // The running pump sees its attempt replaced and stops.
  t.wire = newUuid();
  t.reason = FileTransferReason::kResuming;
  ++t.resumes;
  log(LogLevel::kInfo, "files transfer resuming: " + reason);
  spawn(announceAgain(t.xfer, t.wire, resumeDelay(t.resumes)), "files resume failed: ");
}

Task<void> FileTransferService::announceAgain(std::string xfer, std::string wire, Duration wait) {
  auto self = shared_from_this();
  co_await delay(wait);
  FileTransfer* t = find(xfer);
  if (disposed_ || !t || t->wire != wire || t->status != TransferStatus::running) co_return;
  Completer<std::uint64_t> acceptance;
  pendingAcceptances_[wire] = acceptance;
  sendControl(Json{{"t", "put"}, {"xfer", wire}, {"path", t->remotePath}, {"size", t->size}});
  std::uint64_t offset = 0;
  std::string refusal;
  try {
    offset = co_await acceptance.future(kReadyLimit);
  } catch (const FileTransferError& e) {
    refusal = e.what();
  } catch (const TimeoutError&) {
    refusal = FileTransferReason::kStalled;
  } catch (const CancelledError&) {
    co_return;
  }
  pendingAcceptances_.erase(wire);
  if (disposed_) co_return;
  t = find(xfer);
  if (!t || t->wire != wire || t->status != TransferStatus::running) co_return;
  if (!refusal.empty()) {
    // A busy or silent receiver is asked again later; any other refusal
    // ends the transfer.
    if (refusal == FileTransferReason::kTooMany || refusal == FileTransferReason::kStalled) {
      resumeUpload(*t, refusal);
    } else {
      t->status = TransferStatus::failed;
      t->reason = refusal == "cancelled" ? FileTransferReason::kCancelledByPeer : refusal;
    }
    changed();
    co_return;
  }
  t->offset = offset;
  t->reason.clear();
  changed();
  spawn(pump(wire), "files send failed: ");
}

Task<void> FileTransferService::retry(std::string xfer) {
  auto self = shared_from_this();
  FileTransfer* t = find(xfer);
  if (!t || !ownTransfer(*t)) throw FileTransferError("unknown transfer");
  if (t->status != TransferStatus::failed && t->status != TransferStatus::cancelled) co_return;
  t->resumes = 0;
  t->reason.clear();
  if (t->direction == TransferDirection::download) {
    t->status = TransferStatus::pending;
    if (receivingCount() >= kMaxReceiving) {
      queue(*t);
      changed();
      co_return;
    }
    co_await startDownload(xfer);
    co_return;
  }
  t->status = TransferStatus::running;
  t->wire = newUuid();
  changed();
  co_await announceAgain(xfer, t->wire, Duration::zero());
}

void FileTransferService::checkStalls() {
  if (disposed_) return;
  const std::int64_t now = nowMonotonicMicros();
  const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(kStallLimit).count();
  std::vector<std::string> stalled;
  for (const auto& [wire, last] : lastActivity_)
    if (now - last > limit) stalled.push_back(wire);
  bool any = false;
  for (const auto& wire : stalled) {
    FileTransfer* t = findWire(wire);
    // Only this side's downloads are asked again; the peer's uploads are
    // the peer's to resume, and stay open until it does or cancels.
    if (!t || !ownTransfer(*t) || t->status != TransferStatus::running) continue;
    resumeDownload(*t, FileTransferReason::kStalled);
    any = true;
  }
  if (any) changed();
}

void FileTransferService::queue(FileTransfer& t) {
  t.status = TransferStatus::pending;
  t.reason = FileTransferReason::kQueued;
  queued_ = true;
}

void FileTransferService::startQueued() {
  if (!queued_) return;
  queued_ = false;
  for (const auto& t : transfers_) {
    if (t.status != TransferStatus::pending || t.reason != FileTransferReason::kQueued) continue;
    if (receivingCount() >= kMaxReceiving) {
      queued_ = true;  // still waiting
      return;
    }
    if (t.direction != TransferDirection::download || !ownTransfer(t)) continue;
    // startDownload marks it running before its first wait (and changes
    // nothing else before it), so this look goes on and never starts one
    // twice.
    const std::string xfer = t.xfer;
    spawn(startDownload(xfer), "files download failed: ");
  }
}

}  // namespace vx
