// SPDX-License-Identifier: GPL-3.0-or-later
// FileTransfer: one download or upload of the files channel, as the
// transfer list of FileTransferService holds it and the files panel shows
// it. FileTransferError: a transfer operation refused or abandoned ("file
// too large", the peer's cancel reason, ...). Plain values; any thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "protocol/enums.h"

namespace vx {

struct FileTransfer {
  // Random UUID (version 4) text, made by the side that asked for the transfer.
  std::string xfer;
  // File name shown to the user.
  std::string name;
  // Bytes; 0 while unknown.
  std::uint64_t size = 0;
  // upload: this side sends; download: this side receives.
  TransferDirection direction = TransferDirection::download;
  // Path on the other side ("" on the side that serves a request).
  std::string remotePath;
  std::string localPath;
  // Bytes sent or received so far: the position of the next byte.
  std::uint64_t offset = 0;
  TransferStatus status = TransferStatus::pending;
  // What the transfer is waiting for or why it ended, as a code the files
  // panel puts into words: "" (nothing to say, or cancelled here),
  // "resuming", "queued", or a failure (see FileTransferReason).
  std::string reason;
  // Automatic resumptions after a lost frame, a stall or a refused burst.
  int resumes = 0;
  // The identifier on the channel for the current attempt: `xfer` until a
  // resumption asks the peer again under a fresh one.
  std::string wire;
  // Bytes the receiver of this side's upload says it has written (its
  // "progress"); equal to size once the file is in place there.
  std::uint64_t confirmed = 0;

  friend bool operator==(const FileTransfer&, const FileTransfer&) = default;
};

// The codes a transfer's `reason` takes, each defined once here.
namespace FileTransferReason {
inline constexpr const char* kResuming = "resuming";
inline constexpr const char* kQueued = "queued";
inline constexpr const char* kNotFound = "not_found";
inline constexpr const char* kTooLarge = "too_large";
// The peer refused the request: it already runs as many transfers as it
// allows one session.
inline constexpr const char* kTooMany = "too_many";
inline constexpr const char* kQueueFull = "queue_full";
inline constexpr const char* kDiskFull = "disk_full";
inline constexpr const char* kWriteFailed = "write_failed";
inline constexpr const char* kReadFailed = "read_failed";
// Nothing moved for too long (no data, or no acknowledgement of it).
inline constexpr const char* kStalled = "stalled";
inline constexpr const char* kIncomplete = "incomplete";
inline constexpr const char* kChannelClosed = "channel_closed";
inline constexpr const char* kCancelledByPeer = "cancelled_by_peer";
}  // namespace FileTransferReason

class FileTransferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vx
