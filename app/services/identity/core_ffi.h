// SPDX-License-Identifier: GPL-3.0-or-later
// CoreFfi: the binding to the optional native core library
// "libvexel_core.so", through which an installation may supply its own
// device-ID validation and session-password generation. The library is
// looked up by its bare name through the dynamic loader; without it (or
// without a function) the built-in rules of VxIds and SessionPasswords
// apply. The library is used only when it exports "vx_core_version"; the
// functions are then bound in a fixed order and a missing one leaves it and
// every later one unbound. The process-wide binding is made on first use and
// lives until exit. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol/native_identity.h"

namespace vx {

class CoreFfi final : public NativeIdentity {
 public:
  static constexpr const char* kLibraryName = "libvexel_core.so";
  // Capacity handed to the password generator: six characters and a NUL.
  static constexpr std::int32_t kPasswordCapacity = 7;

  // The binding of kLibraryName, made on the first call.
  static CoreFfi& instance();
  // Makes instance() the native identity that VxIds and SessionPasswords
  // consult; the library itself is opened only when they first need it.
  static void install();

  // Binds the library at the given name or path now.
  explicit CoreFfi(const std::string& library);
  ~CoreFfi() override;
  CoreFfi(const CoreFfi&) = delete;
  CoreFfi& operator=(const CoreFfi&) = delete;

  bool loaded() const { return version_ != nullptr; }
  bool hasValidator() const { return validate_ != nullptr; }
  bool hasPasswordGenerator() const { return generate_ != nullptr; }

  // true / false as the library says (1 is valid, anything else invalid);
  // none when it has no validator.
  std::optional<bool> validateVxId(const std::string& id) override;
  // The library's password; none when it has no generator, reports no
  // password (0 or less), claims more bytes than the buffer holds, or
  // writes text that is not UTF-8.
  std::optional<std::string> generateSessionPassword() override;

 private:
  using VersionFn = const char* (*)();
  using ValidateFn = std::int32_t (*)(const char*);
  using GenerateFn = std::int32_t (*)(char*, std::int32_t);

  struct DlClose {
    void operator()(void* handle) const noexcept;
  };
  std::unique_ptr<void, DlClose> handle_;
  VersionFn version_ = nullptr;
  ValidateFn validate_ = nullptr;
  GenerateFn generate_ = nullptr;
};

}  // namespace vx
