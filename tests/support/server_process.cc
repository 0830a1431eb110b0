// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/server_process.h"

namespace vx::test {

ServerProcess::ServerProcess(std::string binary, std::vector<std::string> prefix)
    : binary_(std::move(binary)), prefix_(std::move(prefix)) {
  if (binary_.empty()) binary_ = std::string(VX_BIN_DIR) + "/vexel-server";
}

bool ServerProcess::start(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  std::vector<std::string> argv = prefix_;
  argv.push_back(binary_);
  bool hasListen = false;
  for (const auto& a : args) {
    argv.push_back(a);
    // A configuration file names its own address.
    if (a.rfind("--listen", 0) == 0 || a.rfind("--config", 0) == 0) hasListen = true;
  }
  if (!hasListen) argv.push_back("--listen=127.0.0.1:0");
  baseUrl_.clear();
  if (!child_.start(argv)) return false;
  const std::string marker = "listening on ";
  if (auto line = child_.waitForLine(marker, limit)) baseUrl_ = line->substr(marker.size());
  return !baseUrl_.empty();
}

std::string ServerProcess::signalingUrl() const {
  std::string url = baseUrl_;
  if (url.rfind("https://", 0) == 0) {
    url.replace(0, 5, "wss");
  } else if (url.rfind("http://", 0) == 0) {
    url.replace(0, 4, "ws");
  }
  return url + "/v1/ws";
}

}  // namespace vx::test
