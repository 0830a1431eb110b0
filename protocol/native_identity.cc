// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/native_identity.h"

#include <utility>

namespace vx {

namespace {
// Keeps the one provider in a function-local static, built empty on first use, so current() gives
// nullptr until install() has run.
NativeIdentity::Provider& provider() {
  static NativeIdentity::Provider p;
  return p;
}
}  // namespace

void NativeIdentity::install(Provider p) { provider() = std::move(p); }

NativeIdentity* NativeIdentity::current() {
  auto& p = provider();
  return p ? p() : nullptr;
}

}  // namespace vx
