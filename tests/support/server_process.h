// SPDX-License-Identifier: GPL-3.0-or-later
// ServerProcess: the built vexel-server binary run as a child process for
// tests and benchmarks. It listens on a free loopback port ("--listen
// 127.0.0.1:0" unless the arguments give an address or a configuration
// file); start() waits for its
// "listening on" line and keeps every output line for later checks.
// Main thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace vx::test {

class ServerProcess {
 public:
  // binary: path of vexel-server; empty means the one in this build tree.
  // prefix: a command that runs it elsewhere ("ip netns exec NS"), or none.
  explicit ServerProcess(std::string binary = {}, std::vector<std::string> prefix = {});

  // Starts the server with args; true once it listens (within limit).
  bool start(const std::vector<std::string>& args, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Sends signo and waits for the exit; the exit status (none: still
  // running after limit, then it is killed).
  std::optional<int> stop(int signo = 15, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return child_.stop(signo, limit);
  }
  bool running() const { return child_.running(); }

  const std::string& baseUrl() const { return baseUrl_; }  // "http://127.0.0.1:PORT"
  std::string signalingUrl() const;                        // "ws://127.0.0.1:PORT/v1/ws"
  int pid() const { return child_.pid(); }
  // Every line written so far (standard output and error, in order).
  const std::vector<std::string>& lines() const { return child_.lines(); }
  bool outputContains(const std::string& needle) const { return child_.outputContains(needle); }
  // Runs the loop until a line starting with prefix has been written.
  std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds limit) {
    return child_.waitForLine(prefix, limit);
  }

 private:
  std::string binary_;
  std::vector<std::string> prefix_;
  ChildProcess child_;
  std::string baseUrl_;
};

}  // namespace vx::test
