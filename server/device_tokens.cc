// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/device_tokens.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "base/base64.h"
#include "base/random_source.h"

namespace vx::server {

std::string DeviceTokens::generate() {
  std::array<std::uint8_t, 32> bytes{};
  RandomSource::secure().fill(bytes);
  // 32 bytes encode to 44 characters, the last one "=", so 43 remain after the trimming below.
  std::string token = base64::encode(bytes);
  // URL-safe alphabet, no padding: the token travels in JSON and may one day
  // travel in a header.
  for (char& c : token) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!token.empty() && token.back() == '=') token.pop_back();
  return token;
}

std::string DeviceTokens::hash(std::string_view token) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  if (EVP_Digest(token.data(), token.size(), md.data(), &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("sha-256 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first, so the byte 0x3f becomes "3f".
    out.push_back(kHex[md[i] >> 4]);
    out.push_back(kHex[md[i] & 0xf]);
  }
  return out;
}

}  // namespace vx::server
