// SPDX-License-Identifier: GPL-3.0-or-later
// The shaped link itself: its delay, its cut and its queue's bound act on real packets, a far
// host behind its NAT is reached only through the router's address, and
// nothing of a link (namespaces, devices, processes) outlives it, nor the
// leftovers of a process that died without cleaning up.
#include "tests/support/shaped_link.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

std::string output(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// A TCP server on this side that prints "port N" and then "from ADDRESS" for
// each connection.
constexpr const char* kServer =
    "import socket,sys\n"
    "s=socket.socket(); s.bind((sys.argv[1],0)); s.listen(8)\n"
    "print('port',s.getsockname()[1],flush=True)\n"
    "while True:\n"
    "  c,a=s.accept(); print('from',a[0],flush=True); c.close()\n";

// Connects from the far side; prints "ok MILLISECONDS" or "fail".
std::string connectFromFar(const ShapedLink& link, const std::string& port, int timeoutS = 3) {
  const std::string script =
      "import socket,time\n"
      "t=time.monotonic()\n"
      "try:\n"
      "  socket.create_connection(('" +
      link.nearIp() + "'," + port + ")," + std::to_string(timeoutS) +
      ").close(); print('ok',int((time.monotonic()-t)*1000))\n"
      "except OSError: print('fail')\n";
  return output(link.farShell("python3 -c \"" + script + "\""));
}

class ShapedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = ShapedLink::missingPrerequisite();
    ASSERT_EQ(missing, "") << "the field tier needs these";
  }
  void TearDown() override {
    server.stop();
    link.reset();
  }
  // Builds the link and starts the server on its near side; the port.
  std::string start(ShapedLink::Options options) {
    link = std::make_unique<ShapedLink>(options);
    EXPECT_TRUE(link->ok()) << link->failure();
    if (!link->ok()) return {};
    std::vector<std::string> argv = link->nearExec();
    argv.insert(argv.end(), {"python3", "-c", kServer, link->nearIp()});
    EXPECT_TRUE(server.start(argv));
    auto port = server.waitForLine("port ", 10s);
    EXPECT_TRUE(port) << (server.lines().empty() ? "" : server.lines().back());
    return port ? port->substr(5) : std::string();
  }

  ChildProcess server;
  std::unique_ptr<ShapedLink> link;
};

TEST_F(ShapedLinkTest, TheRoundTripDelaysAConnectionAndACutStopsEveryPacketUntilRestored) {
  ShapedLink::Options options;
  options.shape.roundTripMs = 200;
  const std::string port = start(options);
  ASSERT_FALSE(port.empty());
  // A TCP handshake needs one round trip: never less than the link's.
  const std::string first = connectFromFar(*link, port);
  ASSERT_EQ(first.rfind("ok ", 0), 0u) << first;
  EXPECT_GE(std::stoi(first.substr(3)), 190) << first;
  ASSERT_TRUE(link->cut()) << link->failure();
  EXPECT_EQ(connectFromFar(*link, port, 2), "fail\n");
  ASSERT_TRUE(link->restore()) << link->failure();
  EXPECT_EQ(connectFromFar(*link, port).rfind("ok ", 0), 0u);
  // Reshaped while it runs.
  ASSERT_TRUE(link->reshape({.roundTripMs = 600})) << link->failure();
  const std::string slow = connectFromFar(*link, port);
  ASSERT_EQ(slow.rfind("ok ", 0), 0u) << slow;
  EXPECT_GE(std::stoi(slow.substr(3)), 590) << slow;
}

// A UDP receiver on this side that prints "port N" and then "got N" for
// each datagram.
constexpr const char* kReceiver =
    "import socket,sys\n"
    "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); s.bind((sys.argv[1],0))\n"
    "print('port',s.getsockname()[1],flush=True)\n"
    "n=0\n"
    "while True:\n"
    "  s.recv(2048); n+=1; print('got',n,flush=True)\n";

// A burst of 40 datagrams of 1,400 bytes in 0.4 s through 20,000 bytes a
// second: without a bound on the queue every one waits its turn and
// arrives; behind a queue of 5,000 bytes most are dropped.
TEST_F(ShapedLinkTest, ABurstBeyondTheQueueInFrontOfTheBandwidthIsDropped) {
  struct Case {
    std::uint64_t queueBytes;
    bool lossExpected;
  };
  for (const Case c : {Case{0, false}, Case{5000, true}}) {
    SCOPED_TRACE("queue of " + std::to_string(c.queueBytes) + " bytes");
    ShapedLink::Options options;
    options.shape.bytesPerSecond = 20'000;
    options.shape.queueBytes = c.queueBytes;
    link = std::make_unique<ShapedLink>(options);
    ASSERT_TRUE(link->ok()) << link->failure();
    ChildProcess receiver;
    std::vector<std::string> argv = link->nearExec();
    argv.insert(argv.end(), {"python3", "-c", kReceiver, link->nearIp()});
    ASSERT_TRUE(receiver.start(argv));
    auto port = receiver.waitForLine("port ", 10s);
    ASSERT_TRUE(port);
    const std::string sender =
        "import socket,time\n"
        "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
        "for i in range(40):\n"
        "  s.sendto(b'x'*1400,('" +
        link->nearIp() + "'," + port->substr(5) + ")); time.sleep(0.01)\n";
    output(link->farShell("python3 -c \"" + sender + "\""));
    // All 40 take about 3 s through the limit; a dropped one never comes.
    receiver.waitForLine("got 40", 10s);
    int received = 0;
    for (const auto& line : receiver.lines()) received += line.rfind("got ", 0) == 0;
    if (c.lossExpected)
      EXPECT_LT(received, 30);
    else
      EXPECT_EQ(received, 40);
    receiver.stop();
    link.reset();
  }
}

TEST_F(ShapedLinkTest, AHostBehindNatIsSeenAsItsRouterAndCannotBeReachedFirst) {
  // The near side in a namespace of its own, whose only route to the
  // private address leads to the router: only the NAT stands in the way.
  ShapedLink::Options options;
  options.farBehindNat = true;
  options.nearInThisNamespace = false;
  const std::string port = start(options);
  ASSERT_FALSE(port.empty());
  EXPECT_NE(link->farIp(), link->farSeenAs());
  ASSERT_EQ(connectFromFar(*link, port).rfind("ok ", 0), 0u);
  EXPECT_TRUE(server.waitForLine("from ", 10s));
  EXPECT_TRUE(server.outputContains("from " + link->farSeenAs())) << server.lines().back();
  ASSERT_EQ(output(link->nearShell("ip route add " + link->farIp() + " via " + link->farSeenAs())), "");
  const std::string script = "import socket\ntry:\n  socket.create_connection(('" + link->farIp() +
                             "',9),2); print('reached')\nexcept OSError: print('unreachable')";
  EXPECT_EQ(output(link->nearShell("python3 -c \"" + script + "\"")), "unreachable\n");
}

// Namespaces and devices whose names carry pid.
std::string traces(long pid) {
  const std::string tag = "vxl" + std::to_string(pid) + "x";
  std::string found;
  for (const char* listing : {"ip netns list", "ip -o link show"}) {
    const std::string out = output(listing);
    if (out.find(tag) != std::string::npos) found += listing;
  }
  return found;
}

TEST_F(ShapedLinkTest, NothingOutlivesALinkNorADeadProcessesLeftovers) {
  {
    ShapedLink::Options options;
    options.farBehindNat = true;
    ShapedLink near(options);
    ASSERT_TRUE(near.ok()) << near.failure();
    ASSERT_NE(traces(getpid()), "");
  }
  EXPECT_EQ(traces(getpid()), "");
  // A process that builds a link and dies without its destructor.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* leaked = new ShapedLink(ShapedLink::Options{});
    _exit(leaked->ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_NE(traces(child), "") << "the dead process left nothing to sweep";
  // Its hub, wirefilter and their pipe still run in its wire namespace.
  const std::string pids = output("ip netns pids vxl" + std::to_string(child) + "x0-wire");
  ASSERT_NE(pids, "");
  {
    ShapedLink next(ShapedLink::Options{});
  }
  EXPECT_EQ(traces(child), "");
  std::istringstream left(pids);
  for (long pid; left >> pid;) EXPECT_NE(kill(static_cast<pid_t>(pid), 0), 0) << "process " << pid << " outlived it";
}

}  // namespace
}  // namespace vx::test
