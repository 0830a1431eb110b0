// SPDX-License-Identifier: GPL-3.0-or-later
// RedisProcess: a private Redis server for tests and benchmarks, Debian's
// redis-server run as a child on a free loopback port with its folder in a
// temporary directory, nothing saved to disk, removed again at the end.
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vx::test {

class RedisProcess {
 public:
  // Starts the server and waits until it answers PING (ok() tells).
  RedisProcess();
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

 private:
  bool answersPing() const;

  std::optional<TempDir> dir_;  // outlives the child, which is stopped first
  int port_ = 0;
  bool ok_ = false;
  std::string error_;
  ChildProcess child_;
};

}  // namespace vx::test
