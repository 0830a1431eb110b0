// SPDX-License-Identifier: GPL-3.0-or-later
// UnfinishedDownloads: the downloads a client session left unfinished, by
// the peer's ID, so that the next session to the same peer asks for them
// again and they resume from their partial files without a click. Kept in
// memory for the program's life, a few per peer. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vx {

class FileTransferService;

class UnfinishedDownloads {
 public:
  static constexpr std::size_t kPerPeer = 16;
  static constexpr std::size_t kPeers = 32;

  // Remembers the unfinished downloads of a session that ended: running,
  // waiting or failed ones that may still succeed; not those the person
  // cancelled, nor a missing or oversized file.
  void remember(const std::string& peerId, const FileTransferService& files);
  // Asks the new session's service for every download remembered for this
  // peer (each resumes from its partial file) and forgets them.
  void resumeInto(const std::string& peerId, FileTransferService& files);
  std::size_t count(const std::string& peerId) const;

 private:
  struct Download {
    std::string remotePath;
    std::uint64_t size = 0;
  };
  std::map<std::string, std::vector<Download>> byPeer_;
};

}  // namespace vx
