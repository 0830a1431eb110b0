// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/device_key_pair.h"

#include "base/base64.h"

namespace vx {

// Encodes publicKey alone, so privateKey never enters the returned text.
std::string DeviceKeyPair::publicKeyBase64() const { return base64::encode(publicKey); }

}  // namespace vx
