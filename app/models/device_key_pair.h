// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceKeyPair: the device's long-term X25519 key pair, created by the crypto
// service and kept by the local store. A plain value; any thread. The
// private key is a secret: never log or show it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vx {

struct DeviceKeyPair {
  std::array<std::uint8_t, 32> privateKey{};
  std::array<std::uint8_t, 32> publicKey{};

  // Standard padded Base64 of the public key (44 characters): the device's
  // public key as announced at registration.
  std::string publicKeyBase64() const;

  friend bool operator==(const DeviceKeyPair&, const DeviceKeyPair&) = default;
};

}  // namespace vx
