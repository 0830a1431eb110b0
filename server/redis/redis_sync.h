// SPDX-License-Identifier: GPL-3.0-or-later
// RedisSync: a blocking Redis connection with a short time-out, for the few
// answers that cannot wait for the loop: a REST answer that says whether a
// device is online, a one-time link code redeemed by the account service,
// and the node's goodbye when it stops. Never used per signaling frame.
// Connects on first use and again after a failure. Main thread only.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "server/redis/redis_connection.h"

typedef struct redisContext redisContext;

namespace vx::server {

class RedisSync {
 public:
  explicit RedisSync(RedisAddress address, std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
  ~RedisSync();
  RedisSync(const RedisSync&) = delete;
  RedisSync& operator=(const RedisSync&) = delete;

  // The reply (kError for an error reply); throws StoreError when the
  // server cannot be reached or does not answer in time.
  RedisReply command(const std::vector<std::string>& argv);

 private:
  void connect();

  RedisAddress address_;
  std::chrono::milliseconds timeout_;
  redisContext* c_ = nullptr;
};

}  // namespace vx::server
