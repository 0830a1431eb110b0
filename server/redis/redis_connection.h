// SPDX-License-Identifier: GPL-3.0-or-later
// RedisConnection: one connection to a Redis server, driven by the GLib
// main loop (hiredis' asynchronous interface on a GSource of our own), so
// that a command never holds up the thread that sends it. command() resolves
// with the reply; a subscription delivers each message to its handler. The
// connection reports its loss once (lost handler) and is then dead: the
// owner makes a new one. Replies are bounded like any outside input (a
// string over kMaxString, an array over kMaxElements or nested deeper than
// two levels fail the command). A command that gets no reply within
// kReplyTimeout ends the connection (checkTimeout). Main thread only.
#pragma once

#include <hiredis/async.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/completer.h"
#include "base/task.h"

typedef struct _GSource GSource;

namespace vx::server {

// Where a Redis server is: redis://[[USER]:PASSWORD@]HOST[:PORT][/DB].
struct RedisAddress {
  std::string host;
  int port = 6379;
  std::string user;
  std::string password;
  int db = 0;

  // Throws std::invalid_argument for anything else.
  static RedisAddress parse(const std::string& url);
  // The commands a new connection sends first (AUTH, SELECT); none for the defaults.
  std::vector<std::vector<std::string>> handshake() const;
};

// A reply, as far as these commands need: nil, integer, string (also status
// and error) or an array of such.
struct RedisReply {
  enum Kind { kNil, kInteger, kString, kArray, kError };
  Kind kind = kNil;
  std::int64_t integer = 0;
  std::string text;
  std::vector<RedisReply> elements;
};

class RedisConnection {
 public:
  static constexpr std::size_t kMaxString = 1 << 20;
  static constexpr std::size_t kMaxElements = 100000;
  static constexpr std::chrono::seconds kReplyTimeout{10};

  // Connects (the handshake commands go first). `lost` is called once, from
  // the main loop, when the connection fails or closes; not after the
  // object is destroyed.
  RedisConnection(const RedisAddress& address, std::function<void(const std::string& why)> lost);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  bool alive() const { return ac_ != nullptr; }
  // Sends a command; the reply (kError for an error reply). Throws StoreError
  // when the connection is gone or goes before the reply.
  Task<RedisReply> command(std::vector<std::string> argv);
  // The same without waiting for the reply (errors are logged once per kind).
  void send(std::vector<std::string> argv);
  // Subscribes to channel; handler gets each message's payload.
  void subscribe(const std::string& channel, std::function<void(const std::string& payload)> handler);
  // Ends the connection when the oldest reply is overdue.
  void checkTimeout();

 private:
  struct Pending;
  static void onReply(redisAsyncContext* ac, void* reply, void* privdata);
  static void onMessage(redisAsyncContext* ac, void* reply, void* privdata);
  static void onDisconnect(const redisAsyncContext* ac, int status);
  void fail(const std::string& why);
  bool issue(const std::vector<std::string>& argv, redisCallbackFn* fn, void* privdata);

  redisAsyncContext* ac_ = nullptr;
  GSource* source_ = nullptr;
  std::function<void(const std::string&)> lost_;
  std::deque<std::int64_t> sentAtMicros_;  // of commands awaiting a reply, oldest first
  std::vector<std::unique_ptr<std::function<void(const std::string&)>>> subscriptions_;
  std::shared_ptr<bool> destroyed_ = std::make_shared<bool>(false);
};

// Converts a hiredis reply within the bounds; none when it breaks them.
std::optional<RedisReply> readRedisReply(const void* reply);

}  // namespace vx::server
