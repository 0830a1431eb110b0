// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/identity/core_ffi.h"

#include <dlfcn.h>
#include <openssl/crypto.h>

#include <array>
#include <cstring>
#include <vector>

#include "base/utf8.h"

namespace vx {

// unique_ptr skips its deleter for null, so a failed dlopen never reaches dlclose.
void CoreFfi::DlClose::operator()(void* handle) const noexcept { dlclose(handle); }

CoreFfi& CoreFfi::instance() {
  static CoreFfi binding(kLibraryName);
  return binding;
}

void CoreFfi::install() {
  NativeIdentity::install([]() -> NativeIdentity* { return &instance(); });
}

CoreFfi::CoreFfi(const std::string& library) {
  // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
  // RTLD_LOCAL keeps its symbols out of later lookups by other libraries.
  handle_.reset(dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle_) {
    dlerror();  // An absent library is the normal case; forget the reason.
    return;
  }
  version_ = reinterpret_cast<VersionFn>(dlsym(handle_.get(), "vx_core_version"));
  if (!version_) return;
  validate_ = reinterpret_cast<ValidateFn>(dlsym(handle_.get(), "vx_validate_vx_id"));
  if (!validate_) return;
  generate_ = reinterpret_cast<GenerateFn>(dlsym(handle_.get(), "vx_generate_session_password"));
}

CoreFfi::~CoreFfi() = default;

std::optional<bool> CoreFfi::validateVxId(const std::string& id) {
  if (!validate_) return std::nullopt;
  try {
    // The library gets its own NUL-terminated copy, never our storage.
    std::vector<char> text(id.begin(), id.end());
    text.push_back('\0');
    return validate_(text.data()) == 1;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> CoreFfi::generateSessionPassword() {
  if (!generate_) return std::nullopt;
  std::array<char, kPasswordCapacity> buffer{};
  const std::int32_t n = generate_(buffer.data(), kPasswordCapacity);
  std::optional<std::string> result;
  // A length beyond the buffer would read past what the library was given.
  if (n > 0 && n <= kPasswordCapacity) {
    // The explicit length means no NUL is needed: 6 or 7 bytes are both taken as they are, while 8
    // gives none.
    std::string password(buffer.data(), static_cast<std::size_t>(n));
    if (utf8::isValid(password)) result = std::move(password);
  }
  // Wipes the buffer on rejected results too; a plain memset on a dying array could be optimised
  // away.
  OPENSSL_cleanse(buffer.data(), buffer.size());
  return result;
}

}  // namespace vx
