// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for the files channel: the two ends of a session's files
// channel with ciphers derived from two device key pairs the way a session
// derives them, a hand-driven raw peer that speaks the frame format from a
// test, and a way to await a Task while the virtual clock and the GLib
// worker completions are pumped. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/services/crypto/session_cipher.h"
#include "app/services/files/file_transfer_service.h"
#include "base/json.h"
#include "base/stream.h"
#include "base/virtual_scheduler.h"
#include "protocol/files/file_frame_codec.h"
#include "tests/support/fake_data_channel.h"
#include "tests/support/virtual_pump.h"

namespace vx::test {

class FilesTestPeers {
 public:
  FilesTestPeers();

  SessionCipher& clientCipher() { return *clientCipher_; }
  SessionCipher& hostCipher() { return *hostCipher_; }
  // The client's and the host's end of one channel.
  std::shared_ptr<FakeDataChannel> clientChannel;
  std::shared_ptr<FakeDataChannel> hostChannel;

  // The cipher's operations; the functions keep the cipher alive, so work
  // still finishing after a test's end never meets a destroyed cipher.
  FileTransferService::FrameCipher clientFrameCipher() const { return frameCipher(clientCipher_); }
  FileTransferService::FrameCipher hostFrameCipher() const { return frameCipher(hostCipher_); }
  static FileTransferService::FrameCipher frameCipher(std::shared_ptr<SessionCipher> cipher);

 private:
  std::shared_ptr<SessionCipher> clientCipher_;
  std::shared_ptr<SessionCipher> hostCipher_;
};

// Speaks the files protocol by hand on one end of a channel.
class RawFilesPeer {
 public:
  RawFilesPeer(std::shared_ptr<FakeDataChannel> end, SessionCipher& cipher);

  void send(const Json& message);
  void sendChunk(const std::string& xfer, std::uint64_t offset, const Bytes& data);

  // Control messages received so far, in order (all, or those of one "t").
  std::vector<Json> controls(const std::string& type = "") const;
  const std::vector<FileFrameCodec::Chunk>& chunks() const { return chunks_; }
  std::uint64_t chunkBytes() const;
  void clear();

 private:
  std::shared_ptr<FakeDataChannel> end_;
  SessionCipher& cipher_;
  std::vector<Json> controls_;
  std::vector<FileFrameCodec::Chunk> chunks_;
  Subscription sub_;
};

// Lower-case hexadecimal SHA-256 of a file's bytes ("" when unreadable).
std::string sha256OfFile(const std::string& path);
// Writes `size` pseudo-random bytes (seeded) to path.
void writeRandomFile(const std::string& path, std::size_t size, unsigned seed);
// Creates a sparse file of `size` bytes without writing them.
void makeSparseFile(const std::string& path, std::uint64_t size);
// How many descriptors of this process are open on path.
int openDescriptorsOn(const std::string& path);

}  // namespace vx::test
