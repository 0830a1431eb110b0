// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/redis/redis_sync.h"

#include <hiredis/hiredis.h>

#include <memory>

#include "server/store_error.h"

namespace vx::server {

namespace {

// Sends one Redis command at a time over a hiredis connection and blocks until the reply or the
// time-out. command() opens the connection when c_ is null, and connect() runs the handshake
// through command() in turn, which does not recurse further because c_ is set by then. A null
// reply frees the connection, so the next call opens a new one.
timeval toTimeval(std::chrono::milliseconds t) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(t.count() / 1000);
  // The remainder goes into microseconds: 1500 ms gives 1 s and 500,000 us.
  tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
  return tv;
}

struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};

}  // namespace

RedisSync::RedisSync(RedisAddress address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout) {}

RedisSync::~RedisSync() {
  if (c_) redisFree(c_);
}

void RedisSync::connect() {
  c_ = redisConnectWithTimeout(address_.host.c_str(), address_.port, toTimeval(timeout_));
  if (!c_ || c_->err) {
    const std::string why = c_ ? c_->errstr : "out of memory";
    if (c_) redisFree(c_);
    c_ = nullptr;
    throw StoreError("redis: " + why);
  }
  // The time-out given above covers only connecting; this one covers commands.
  redisSetTimeout(c_, toTimeval(timeout_));
  for (const auto& argv : address_.handshake()) {
    const RedisReply r = command(argv);
    if (r.kind == RedisReply::kError) throw StoreError("redis: " + r.text);
  }
}

RedisReply RedisSync::command(const std::vector<std::string>& argv) {
  if (!c_) connect();
  std::vector<const char*> parts;
  std::vector<size_t> lengths;
  for (const auto& a : argv) {
    parts.push_back(a.data());
    // Explicit lengths let arguments contain zero bytes.
    lengths.push_back(a.size());
  }
  std::unique_ptr<redisReply, ReplyFree> reply(
      static_cast<redisReply*>(redisCommandArgv(c_, static_cast<int>(argv.size()), parts.data(), lengths.data())));
  if (!reply) {
    // The connection is unusable after an error or a time-out: next time, a new one.
    const std::string why = c_->errstr;
    redisFree(c_);
    c_ = nullptr;
    throw StoreError("redis: " + why);
  }
  auto r = readRedisReply(reply.get());
  if (!r) throw StoreError("redis: reply out of bounds");
  return std::move(*r);
}

}  // namespace vx::server
