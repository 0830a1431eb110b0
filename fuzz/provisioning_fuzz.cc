// SPDX-License-Identifier: GPL-3.0-or-later
// Provisioning files as an administrator (or anybody able to write to the
// configuration directory) may leave them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/services/identity/provisioning.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)vx::Provisioning::parse(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
    // Not a valid file: the reader logs it and leaves the file alone.
  }
  return 0;
}
