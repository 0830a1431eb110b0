// SPDX-License-Identifier: GPL-3.0-or-later
// NativeIdentity: what an installation's optional native core library may
// supply for device identity: its own device-ID validation and session
// password generation. The models layer only knows this interface; the
// services layer binds the real library (CoreFfi) and installs it once at
// start, so VxIds and SessionPasswords consult it without depending on the
// dynamic loader. The server never installs one and keeps the built-in rules.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vx {

class NativeIdentity {
 public:
  virtual ~NativeIdentity() = default;
  // true or false as the library decides; none when it offers no validator
  // (or the call failed).
  virtual std::optional<bool> validateVxId(const std::string& id) = 0;
  // A password made by the library; none when it offers no generator or
  // made none.
  virtual std::optional<std::string> generateSessionPassword() = 0;

  // The process-wide provider. It is asked on every use, so the binding
  // behind it may be made lazily on first use. No provider, or a provider
  // giving nullptr, means the built-in rules apply.
  using Provider = std::function<NativeIdentity*()>;
  static void install(Provider provider);
  static NativeIdentity* current();
};

}  // namespace vx
