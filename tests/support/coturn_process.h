// SPDX-License-Identifier: GPL-3.0-or-later
// CoturnProcess: Debian's coturn run by a test as a child process, with the
// shared secret of time-limited credentials (use-auth-secret) in a
// configuration file of the test's temporary folder, listening and relaying
// on one address (UDP only). turnRun() drives turnutils_uclient against it.
// Main thread only.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace vx::test {

class CoturnProcess {
 public:
  // Starts turnserver on ip:port relaying from ip, its files in folder;
  // prefix runs it elsewhere ("ip netns exec NS"). True once its relay
  // servers are open (within limit); otherwise lines() tell why.
  bool start(const std::string& ip, int port, const std::string& secret, const std::string& folder,
             const std::vector<std::string>& prefix = {}, std::chrono::milliseconds limit = std::chrono::seconds(20));
  void stop() { child_.stop(); }
  const std::vector<std::string>& lines() const { return child_.lines(); }

 private:
  ChildProcess child_;
};

// What turnutils_uclient printed for one client-to-client exchange through
// the relay at ip:port with these credentials (prefix as above).
std::string turnRun(const std::string& ip, int port, const std::string& user, const std::string& password,
                    const std::vector<std::string>& prefix = {});
// The run's data came back through the relay.
bool turnRelayed(const std::string& output);
// The relay refused the allocation (a bad or expired credential).
bool turnRefused(const std::string& output);

}  // namespace vx::test
