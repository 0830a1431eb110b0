// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/accounts/totp.h"

#include <glib.h>
#include <liboath/oath.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "base/random_source.h"

namespace vx::server {

namespace {

// If the initialisation throws, call_once leaves the flag unset, so the next call tries again.
void initOath() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (oath_init() != OATH_OK) throw std::runtime_error("liboath could not be initialised");
  });
}

// The raw key of a Base32 secret; none when it does not decode.
std::optional<std::string> decodeSecret(const std::string& secretBase32) {
  initOath();
  char* out = nullptr;
  size_t len = 0;
  if (secretBase32.empty() || oath_base32_decode(secretBase32.data(), secretBase32.size(), &out, &len) != OATH_OK)
    return std::nullopt;
  // The length is passed explicitly because a raw key may contain zero bytes.
  std::string key(out, len);
  std::free(out);
  return key;
}

bool sixDigits(std::string_view code) {
  if (code.size() != static_cast<std::size_t>(Totp::kDigits)) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string Totp::generateSecret() {
  initOath();
  // 20 bytes are 160 bits, which is exactly 32 Base32 characters of 5 bits.
  std::array<std::uint8_t, 20> raw{};
  RandomSource::secure().fill(raw);
  char* out = nullptr;
  size_t len = 0;
  if (oath_base32_encode(reinterpret_cast<const char*>(raw.data()), raw.size(), &out, &len) != OATH_OK)
    throw std::runtime_error("base32 encoding failed");
  std::string secret(out, len);
  std::free(out);
  while (!secret.empty() && secret.back() == '=') secret.pop_back();
  return secret;
}

std::optional<std::int64_t> Totp::matchStep(const std::string& secretBase32, std::string_view code,
                                            std::int64_t nowSeconds) {
  if (!sixDigits(code)) return std::nullopt;
  const auto key = decodeSecret(secretBase32);
  if (!key) return std::nullopt;
  // A string_view need not end in a zero byte, and liboath reads the code as a C string.
  const std::string otp(code);
  int pos = 0;
  uint64_t counter = 0;
  // The window of 1 admits one step either side. At nowSeconds = 95 the current step is 3, so
  // steps 2 to 4 are tried, and a code made at 65 s sets counter to 2.
  const int rc = oath_totp_validate3(key->data(), key->size(), static_cast<time_t>(nowSeconds), kStepSeconds, 0, 1,
                                     &pos, &counter, otp.c_str());
  if (rc < 0) return std::nullopt;
  return static_cast<std::int64_t>(counter);
}

std::string Totp::codeAt(const std::string& secretBase32, std::int64_t nowSeconds) {
  const auto key = decodeSecret(secretBase32);
  if (!key) return {};
  // One more byte than the digits, for the terminating zero.
  char out[kDigits + 1] = {};
  if (oath_totp_generate(key->data(), key->size(), static_cast<time_t>(nowSeconds), kStepSeconds, 0, kDigits, out) !=
      OATH_OK)
    return {};
  return std::string(out);
}

std::string Totp::otpauthUrl(const std::string& email, const std::string& secretBase32) {
  // "@" stays readable, while characters such as "&" or "?" are escaped and so cannot end the
  // label early: "a+b" becomes "a%2Bb".
  gchar* label = g_uri_escape_string(email.c_str(), "@", FALSE);
  std::string url = "otpauth://totp/Vexel:" + std::string(label) + "?secret=" + secretBase32 + "&issuer=Vexel";
  g_free(label);
  return url;
}

}  // namespace vx::server
