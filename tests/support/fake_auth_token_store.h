// SPDX-License-Identifier: GPL-3.0-or-later
// FakeAuthTokenStore: keeps the token pair in memory and records every save,
// so tests can check what was persisted and when. failSaves(true) makes
// saves raise like a full disk would. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/storage/auth_token_store.h"

namespace vx::test {

class FakeAuthTokenStore : public AuthTokenStore {
 public:
  using Pair = std::pair<std::optional<std::string>, std::optional<std::string>>;

  FakeAuthTokenStore() = default;
  FakeAuthTokenStore(std::optional<std::string> access, std::optional<std::string> refresh)
      : access_(std::move(access)), refresh_(std::move(refresh)) {}

  Task<std::optional<std::string>> loadAccessToken() override;
  Task<std::optional<std::string>> loadRefreshToken() override;
  Task<void> saveAuthTokens(std::optional<std::string> access, std::optional<std::string> refresh) override;

  const std::optional<std::string>& access() const { return access_; }
  const std::optional<std::string>& refresh() const { return refresh_; }
  // Every pair saved, in order.
  const std::vector<Pair>& saves() const { return saves_; }
  void failSaves(bool on) { failSaves_ = on; }

 private:
  std::optional<std::string> access_;
  std::optional<std::string> refresh_;
  std::vector<Pair> saves_;
  bool failSaves_ = false;
};

}  // namespace vx::test
