// SPDX-License-Identifier: GPL-3.0-or-later
// FileFrameCodec: the plaintext layout of the frames on the files channel
// (each one is then encrypted as one session-cipher frame and sent as one
// binary data-channel message):
//   kind 0: UTF-8 JSON text of one object with key "t"      (control message)
//   kind 1: 16-byte transfer identifier | 8-byte offset (unsigned,
//           big-endian) | data                               (data chunk)
// The identifier bytes are the UUID's 16 bytes in the order its hexadecimal
// text gives them. Stateless; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/bytes.h"
#include "base/json.h"

namespace vx {

class FileFrameCodec {
 public:
  static constexpr std::uint8_t kControlKind = 0;
  static constexpr std::uint8_t kChunkKind = 1;
  static constexpr std::size_t kChunkHeaderSize = 1 + 16 + 8;
  // What the wire fixes around a frame: the largest data-channel message,
  // and what the session cipher adds to each frame (8-byte counter, 4-byte
  // channel tag, 16-byte authentication tag). The files service checks them
  // against its channel and its cipher.
  static constexpr std::size_t kMaxChannelMessage = 65'536;
  static constexpr std::size_t kCipherOverhead = 8 + 4 + 16;
  // The most data one chunk carries so that its encrypted frame still fits
  // the channel's message limit: 65,536 - 25 - 28 = 65,483 bytes.
  static constexpr std::size_t kMaxChunkData = kMaxChannelMessage - kChunkHeaderSize - kCipherOverhead;

  struct Chunk {
    std::string xfer;  // lower-case UUID text
    std::uint64_t offset = 0;
    Bytes data;
  };
  // Nothing (empty plaintext, unknown kind, chunk shorter than its header),
  // a control message, or a chunk.
  using Frame = std::variant<std::monostate, Json, Chunk>;

  static Bytes encodeControl(const Json& message);
  // std::invalid_argument when xfer is not UUID text.
  static Bytes encodeChunk(std::string_view xfer, std::uint64_t offset, ByteView data);
  // Writes a chunk's header (kChunkHeaderSize bytes) at `at`, in front of
  // data already in place: the sender reads file data straight into frames.
  static void writeChunkHeader(std::uint8_t* at, const std::array<std::uint8_t, 16>& xfer, std::uint64_t offset);
  // JsonDecodeError when a control frame is not one JSON object.
  static Frame decode(ByteView plaintext);

  // The 16 bytes of UUID text ("8-4-4-4-12" hexadecimal digits, either
  // case), or none when the text is not a UUID.
  static std::optional<std::array<std::uint8_t, 16>> uuidBytes(std::string_view text);
  // Lower-case UUID text of 16 bytes.
  static std::string uuidText(ByteView bytes16);
};

}  // namespace vx
