// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state/unfinished_downloads.h"

#include <algorithm>
#include <memory>

#include "app/services/files/file_transfer_service.h"
#include "base/task.h"

namespace vx {
namespace {

// Unfinished downloads are carried from one session with a peer to the next. remember collects the
// transfers that pass this filter, as pairs of remote path and size, and resumeInto takes the
// peer's list out and starts each download again on the new file service. The lists are bounded
// both in peers and in entries per peer.
bool mayStillSucceed(const FileTransfer& t) {
  if (t.remotePath.empty() || t.direction != TransferDirection::download) return false;
  switch (t.status) {
    case TransferStatus::pending:
    case TransferStatus::running:
      return true;
    case TransferStatus::failed:
    case TransferStatus::cancelled:
      // A cancel by the person (no reason) is their choice; a missing or
      // oversized file will not change.
      return !t.reason.empty() && t.reason != FileTransferReason::kNotFound &&
             t.reason != FileTransferReason::kTooLarge;
    case TransferStatus::done:
      return false;
  }
  return false;
}

// One download asked for again; a refusal (file gone, disk full) ends it
// with one log line.
Task<void> downloadAgain(std::shared_ptr<FileTransferService> files, std::string remotePath, std::uint64_t size) {
  // The shared pointer is a by-value parameter, so the coroutine keeps the service alive until the
  // download ends.
  co_await files->download(std::move(remotePath), size);
}

}  // namespace

void UnfinishedDownloads::remember(const std::string& peerId, const FileTransferService& files) {
  if (peerId.empty()) return;
  std::vector<Download> kept;
  for (const auto& t : files.transfers())
    if (mayStillSucceed(t)) kept.push_back({t.remotePath, t.size});
  if (kept.empty()) return;
  // Only a peer without a list can push another out; a known peer's downloads are merged into its
  // own.
  if (!byPeer_.count(peerId) && byPeer_.size() >= kPeers) byPeer_.erase(byPeer_.begin());
  auto& list = byPeer_[peerId];
  for (auto& d : kept) {
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const Download& e) { return e.remotePath == d.remotePath && e.size == d.size; });
    if (!known) list.push_back(std::move(d));
  }
  // New entries are appended, so trimming the front drops the earliest: two over the limit loses
  // the first two.
  if (list.size() > kPerPeer) list.erase(list.begin(), list.end() - kPerPeer);
}

void UnfinishedDownloads::resumeInto(const std::string& peerId, FileTransferService& files) {
  auto it = byPeer_.find(peerId);
  if (it == byPeer_.end()) return;
  // Taken out and erased before anything is spawned, so a second call finds nothing to start
  // twice.
  const std::vector<Download> list = std::move(it->second);
  byPeer_.erase(it);
  for (const auto& d : list)
    spawn(downloadAgain(files.shared_from_this(), d.remotePath, d.size), "files resume failed: ");
}

std::size_t UnfinishedDownloads::count(const std::string& peerId) const {
  auto it = byPeer_.find(peerId);
  return it == byPeer_.end() ? 0 : it->second.size();
}

}  // namespace vx
