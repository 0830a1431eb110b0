// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_auth_token_store.h"

#include <stdexcept>

namespace vx::test {

// Keeps the pair in two optional members: loads copy them out, a save overwrites both.
Task<std::optional<std::string>> FakeAuthTokenStore::loadAccessToken() { co_return access_; }

Task<std::optional<std::string>> FakeAuthTokenStore::loadRefreshToken() { co_return refresh_; }

Task<void> FakeAuthTokenStore::saveAuthTokens(std::optional<std::string> access, std::optional<std::string> refresh) {
  // Thrown before any assignment, so a failed save changes neither the stored pair nor the list of
  // saves.
  if (failSaves_) throw std::runtime_error("disk full");
  access_ = access;
  refresh_ = refresh;
  saves_.emplace_back(std::move(access), std::move(refresh));
  co_return;
}

}  // namespace vx::test
