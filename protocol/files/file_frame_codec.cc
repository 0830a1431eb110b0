// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/files/file_frame_codec.h"

#include <algorithm>
#include <stdexcept>

#include "base/json_read.h"
#include "base/text.h"

namespace vx {
namespace {

// Packs and unpacks the plaintext of files-channel frames, whose first byte tells control messages
// from chunks. encodeChunk() turns the UUID text into bytes and puts header and data together;
// decode() reverses this and gives the identifier back as text. No state is kept between calls, so
// each frame decodes on its own.
bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

Bytes FileFrameCodec::encodeControl(const Json& message) {
  // Names that are not valid UTF-8 travel with U+FFFD rather than failing.
  const std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  Bytes out;
  out.reserve(1 + text.size());
  out.push_back(kControlKind);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

Bytes FileFrameCodec::encodeChunk(std::string_view xfer, std::uint64_t offset, ByteView data) {
  const auto id = uuidBytes(xfer);
  if (!id) throw std::invalid_argument("transfer identifier is not a UUID");
  // Sized in full at once, because the header and the data are then written in place.
  Bytes out(kChunkHeaderSize + data.size());
  writeChunkHeader(out.data(), *id, offset);
  std::copy(data.begin(), data.end(), out.begin() + kChunkHeaderSize);
  return out;
}

// `at` must have 25 writable bytes: the kind at 0, the identifier at 1 to 16 and the offset at 17
// to 24.
void FileFrameCodec::writeChunkHeader(std::uint8_t* at, const std::array<std::uint8_t, 16>& xfer,
                                      std::uint64_t offset) {
  at[0] = kChunkKind;
  std::copy(xfer.begin(), xfer.end(), at + 1);
  // Shifts run from 56 down to 0, so offset 258 is stored as six zero bytes, then 1, then 2.
  for (int i = 0; i < 8; ++i) at[17 + i] = static_cast<std::uint8_t>(offset >> (56 - 8 * i));
}

FileFrameCodec::Frame FileFrameCodec::decode(ByteView plaintext) {
  if (plaintext.empty()) return std::monostate{};
  if (plaintext[0] == kControlKind) {
    const auto body = plaintext.subspan(1);
    Json message = parseJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    requireObject(message, "files message");
    return message;
  }
  // A frame of exactly 25 bytes is a valid chunk with empty data.
  if (plaintext[0] == kChunkKind && plaintext.size() >= kChunkHeaderSize) {
    Chunk chunk;
    chunk.xfer = uuidText(plaintext.subspan(1, 16));
    // Rebuilds the offset from its highest byte: the ending 1, 2 gives 1, then 1 * 256 + 2 = 258.
    for (std::size_t i = 17; i < kChunkHeaderSize; ++i) chunk.offset = chunk.offset << 8 | plaintext[i];
    chunk.data.assign(plaintext.begin() + kChunkHeaderSize, plaintext.end());
    return chunk;
  }
  return std::monostate{};
}

std::optional<std::array<std::uint8_t, 16>> FileFrameCodec::uuidBytes(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<std::uint8_t, 16> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHyphenPosition(i)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int hi = text::hexDigitValue(text[i]);
    // Takes the second digit of the pair. Every group has an even number of digits, so a pair
    // never spans a hyphen and the last one ends at index 35.
    const int lo = text::hexDigitValue(text[++i]);
    if (hi < 0 || lo < 0 || isHyphenPosition(i)) return std::nullopt;
    out[n++] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

std::string FileFrameCodec::uuidText(ByteView bytes16) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16 && i < bytes16.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[bytes16[i] >> 4]);
    out.push_back(kDigits[bytes16[i] & 0xf]);
  }
  return out;
}

}  // namespace vx
