// SPDX-License-Identifier: GPL-3.0-or-later
// AuthTokenStore: where the account service's access and refresh tokens are
// kept between runs. The local store implements it; the API client reads the
// tokens at start and writes them after every sign-in, renewal and sign-out.
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "base/task.h"

namespace vx {

class AuthTokenStore {
 public:
  virtual ~AuthTokenStore() = default;

  virtual Task<std::optional<std::string>> loadAccessToken() = 0;
  virtual Task<std::optional<std::string>> loadRefreshToken() = 0;
  // std::nullopt clears the stored token.
  virtual Task<void> saveAuthTokens(std::optional<std::string> access, std::optional<std::string> refresh) = 0;
};

}  // namespace vx
