// SPDX-License-Identifier: GPL-3.0-or-later
// Per-address limits count an IPv6 client with its whole /64, tried for real:
// the server runs in a network namespace of the test whose loopback holds
// addresses of two /64s; connections from two addresses of one /64 share
// one bound, while the other /64 is served. Needs root (ip netns).
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "tests/integration/server/raw_connection.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace vx::test {
namespace {

bool run(const std::string& command) {
  gint status = -1;
  return g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) &&
         g_spawn_check_wait_status(status, nullptr);
}

// A namespace of this test, entered by this thread for its lifetime (the
// server, a child, starts inside it too).
class InsideNamespace {
 public:
  explicit InsideNamespace(const std::vector<std::string>& addresses)
      : name_("vx-v6-admission-" + std::to_string(getpid())) {
    if (getuid() != 0) {
      error_ = "needs root to build a network namespace (ip netns)";
      return;
    }
    run("ip netns del " + name_);
    if (!run("ip netns add " + name_) || !run("ip netns exec " + name_ + " ip link set lo up")) {
      error_ = "ip netns add failed";
      return;
    }
    for (const auto& a : addresses) {
      if (!run("ip netns exec " + name_ + " ip addr add " + a + "/128 dev lo nodad")) {
        error_ = "cannot add " + a;
        return;
      }
    }
    original_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    if (original_ < 0 || target < 0 || ::setns(target, CLONE_NEWNET) != 0) error_ = "setns failed";
    if (target >= 0) ::close(target);
  }
  ~InsideNamespace() {
    if (original_ >= 0) {
      ::setns(original_, CLONE_NEWNET);
      ::close(original_);
    }
    run("ip netns del " + name_);
  }
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::string error_;
  int original_ = -1;
};

TEST(Ipv6Admission, TwoAddressesOfOneSlash64ShareOneBoundAndAnotherSlash64IsServed) {
  InsideNamespace ns({"2001:db8:1:2::1", "2001:db8:1:2::2", "2001:db8:9:9::1"});
  ASSERT_TRUE(ns.error().empty()) << ns.error();
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.start({"--db=" + dir.file("s.db"), "--listen=[::1]:0", "--address-connections=4"}));
  const int port = portOf(server.baseUrl());

  std::vector<std::unique_ptr<RawConnection>> sameSlash64;
  for (const char* source : {"2001:db8:1:2::1", "2001:db8:1:2::2", "2001:db8:1:2::1", "2001:db8:1:2::2",
                             "2001:db8:1:2::1", "2001:db8:1:2::2"}) {
    sameSlash64.push_back(std::make_unique<RawConnection>(source, port, "::1"));
    ASSERT_TRUE(sameSlash64.back()->connected()) << source;
  }
  RawConnection other("2001:db8:9:9::1", port, "::1");
  EXPECT_TRUE(other.healthAnswered()) << "another /64 is another address";
  int answered = 0;
  for (auto& c : sameSlash64) answered += c->healthAnswered() ? 1 : 0;
  EXPECT_EQ(answered, 4);
}

}  // namespace
}  // namespace vx::test
