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

  friend bool operator==(const FileTransfer&, const FileTransfer&) = default;
};

class FileTransferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vx
