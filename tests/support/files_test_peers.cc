// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/files_test_peers.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "app/services/crypto/crypto_service.h"

namespace vx::test {

// Builds both ends of an encrypted files channel and the tools to drive them from a test. The
// constructor derives one cipher per side from that side's own key pair and the other's public
// key, with the ids swapped, the flag opposite and the nonce shared, so that the two belong to one
// session. RawFilesPeer decrypts and sorts what arrives at its end and sends frames it encodes
// itself. The free functions make and inspect files on disk.
FilesTestPeers::FilesTestPeers() {
  CryptoService crypto;
  const DeviceKeyPair clientKeys = crypto.generateDeviceKeyPair();
  const DeviceKeyPair hostKeys = crypto.generateDeviceKeyPair();
  const Bytes nonce = crypto.randomNonce();
  clientCipher_ = crypto.deriveSessionCipher(true, clientKeys, "123456782", "987654324", hostKeys.publicKey, nonce);
  hostCipher_ = crypto.deriveSessionCipher(false, hostKeys, "987654324", "123456782", clientKeys.publicKey, nonce);
  std::tie(clientChannel, hostChannel) = FakeDataChannel::pair("files");
}

// The third function works in place on the caller's buffer, while the first two return their
// result.
FileTransferService::FrameCipher FilesTestPeers::frameCipher(std::shared_ptr<SessionCipher> cipher) {
  return {[cipher](ByteView plain) { return cipher->encrypt(plain); },
          [cipher](ByteView frame) { return cipher->decrypt(frame); }, [cipher](Bytes& frame) { cipher->seal(frame); }};
}

// The cipher is held by reference, so its owner must outlive this peer. sub_ is the last member
// and is therefore destroyed first, before the lists that the listener fills.
RawFilesPeer::RawFilesPeer(std::shared_ptr<FakeDataChannel> end, SessionCipher& cipher)
    : end_(std::move(end)), cipher_(cipher) {
  sub_ = end_->messages().listen([this](const Bytes& frame) {
    auto decoded = FileFrameCodec::decode(cipher_.decrypt(frame));
    // Control messages and chunks go to separate lists, so their order relative to each other is
    // not kept.
    if (auto* json = std::get_if<Json>(&decoded)) controls_.push_back(*json);
    if (auto* chunk = std::get_if<FileFrameCodec::Chunk>(&decoded)) chunks_.push_back(std::move(*chunk));
  });
}

void RawFilesPeer::send(const Json& message) {
  spawn(end_->send(cipher_.encrypt(FileFrameCodec::encodeControl(message))), "raw peer send failed: ");
}

void RawFilesPeer::sendChunk(const std::string& xfer, std::uint64_t offset, const Bytes& data) {
  spawn(end_->send(cipher_.encrypt(FileFrameCodec::encodeChunk(xfer, offset, data))), "raw peer send failed: ");
}

std::vector<Json> RawFilesPeer::controls(const std::string& type) const {
  std::vector<Json> out;
  // An empty type selects everything; a message without "t" is treated as having an empty one, so
  // it matches no named type.
  for (const auto& c : controls_)
    if (type.empty() || c.value("t", "") == type) out.push_back(c);
  return out;
}

std::uint64_t RawFilesPeer::chunkBytes() const {
  std::uint64_t n = 0;
  for (const auto& c : chunks_) n += c.data.size();
  return n;
}

void RawFilesPeer::clear() {
  controls_.clear();
  chunks_.clear();
}

std::string sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file does not end here: it still gets the hash of zero bytes, so "" means only that
  // opening failed.
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return CryptoService::sha256Hex(ss.str());
}

void writeRandomFile(const std::string& path, std::size_t size, unsigned seed) {
  // The standard fixes the sequence of mt19937, so the same seed and size give the same bytes on
  // every run.
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(gen() & 0xff);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("test: cannot write " + path);
}

void makeSparseFile(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // When only ftruncate() failed the descriptor is still open and has to be closed before the
    // throw.
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("test: cannot make sparse file " + path);
  }
  ::close(fd);
}

int openDescriptorsOn(const std::string& path) {
  // The links in /proc/self/fd hold resolved absolute paths, so path must be resolved too before
  // comparing. weakly_canonical() also accepts a path that does not exist.
  const std::string target = std::filesystem::weakly_canonical(path).string();
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // A descriptor may close between the listing and this read; with ec such an entry is skipped
    // instead of throwing.
    const auto link = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && link.string() == target) ++n;
  }
  return n;
}

}  // namespace vx::test
