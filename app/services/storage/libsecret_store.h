// SPDX-License-Identifier: GPL-3.0-or-later
// LibsecretStore: SecretStore over the freedesktop Secret Service through
// libsecret's asynchronous API on the main loop. Items are looked up with the
// schema "com.vexel.app" and the string attribute "key". Each read owns a
// GCancellable that a time-out or dispose() cancels. Main thread only.
#pragma once

#include <list>
#include <memory>

#include "app/services/storage/secret_store.h"

namespace vx {

class LibsecretStore : public SecretStore {
 public:
  LibsecretStore() = default;
  ~LibsecretStore() override;
  LibsecretStore(const LibsecretStore&) = delete;
  LibsecretStore& operator=(const LibsecretStore&) = delete;

  Task<std::optional<std::string>> read(std::string key, Duration limit) override;
  void dispose() override;

 private:
  struct Lookup;
  std::list<std::weak_ptr<Lookup>> pending_;
};

}  // namespace vx
