// SPDX-License-Identifier: GPL-3.0-or-later
// A session relayed through a real coturn between two network namespaces
// that can reach nothing but the relay's address: the host (test_host_peer)
// and the client (test_client_peer) each run in a namespace of their own,
// the signaling server and coturn in a third one, and the sides get their
// TURN credentials from the server's "registered" answer (shared-secret
// scheme). The session connects, video arrives, both sides' statistics say
// "relay", and the relay refuses an expired credential from the same place.
//
//   host ns 10.216.0.2 ==veth== 10.216.0.1 [relay ns: 10.215.0.1 on lo] 10.216.0.5 ==veth== 10.216.0.6 client ns
//
// Each side's only route beyond its own link leads to 10.215.0.1, where the
// server and coturn listen, and the relay namespace forwards nothing, so no
// candidate pair without a relay candidate can work. Nothing changes in this
// process's own namespace. Building namespaces needs root: without it the
// test skips with a message.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server/ice_servers.h"
#include "tests/support/child_process.h"
#include "tests/support/coturn_process.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSecret = "a relay secret shared with the server";
constexpr const char* kPassword = "Hq4Zt7mW";
constexpr const char* kRelayIp = "10.215.0.1";
constexpr const char* kHostIp = "10.216.0.2";
constexpr const char* kClientIp = "10.216.0.6";
constexpr int kTurnPort = 3478;
constexpr const char* kNamePrefix = "vxrelay-";

// Runs a command line; true when it exits with status 0.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::int64_t nowSeconds() { return g_get_real_time() / 1'000'000; }

// The three namespaces and their two links, removed again on destruction
// (the processes inside must have ended first). Names carry this process's
// id; namespaces left behind by a test process that died are removed first.
class RelayNetwork {
 public:
  RelayNetwork() {
    sweepLeftovers();
    const std::string id = std::to_string(getpid());
    relay_ = kNamePrefix + id + "-relay";
    host_ = kNamePrefix + id + "-host";
    client_ = kNamePrefix + id + "-client";
    for (const auto* ns : {&relay_, &host_, &client_}) {
      if (!step("ip netns add " + *ns)) return;
      created_.push_back(*ns);
      if (!step(inside(*ns, "ip link set lo up"))) return;
    }
    ok_ = step(inside(relay_, std::string("ip addr add ") + kRelayIp + "/32 dev lo")) &&
          link(host_, "host", "10.216.0.1", kHostIp) && link(client_, "client", "10.216.0.5", kClientIp);
  }
  ~RelayNetwork() {
    for (const auto& ns : created_) run("ip netns del " + ns);
  }
  RelayNetwork(const RelayNetwork&) = delete;
  RelayNetwork& operator=(const RelayNetwork&) = delete;

  bool ok() const { return ok_; }
  const std::string& failure() const { return failure_; }
  // The command prefix that runs a program in a namespace.
  std::vector<std::string> relay() const { return exec(relay_); }
  std::vector<std::string> host() const { return exec(host_); }
  std::vector<std::string> client() const { return exec(client_); }
  // The host's or client's namespace has a route to ip.
  bool hostRoutes(const std::string& ip) const { return run(inside(host_, "ip route get " + ip)); }
  bool clientRoutes(const std::string& ip) const { return run(inside(client_, "ip route get " + ip)); }

 private:
  static std::string inside(const std::string& ns, const std::string& command) {
    return "ip netns exec " + ns + " " + command;
  }
  static std::vector<std::string> exec(const std::string& ns) { return {"ip", "netns", "exec", ns}; }

  bool step(const std::string& command) {
    if (run(command)) return true;
    failure_ = "failed: " + command;
    return false;
  }

  // A veth pair from the relay namespace ("to<end>", near) to side
  // ("<end>", far), on a /30, whose only route beyond the link is the one to
  // the relay's address.
  bool link(const std::string& side, const std::string& end, const std::string& near, const std::string& far) {
    return step("ip link add to" + end + " netns " + relay_ + " type veth peer name " + end + " netns " + side) &&
           step(inside(relay_, "ip addr add " + near + "/30 dev to" + end)) &&
           step(inside(relay_, "ip link set to" + end + " up")) &&
           step(inside(side, "ip addr add " + far + "/30 dev " + end)) &&
           step(inside(side, "ip link set " + end + " up")) &&
           step(inside(side, "ip route add " + std::string(kRelayIp) + "/32 via " + near));
  }

  // Namespaces of this test whose process no longer runs.
  static void sweepLeftovers() {
    gchar* out = nullptr;
    if (!g_spawn_command_line_sync("ip netns list", &out, nullptr, nullptr, nullptr)) return;
    std::istringstream lines(out ? out : "");
    g_free(out);
    for (std::string line; std::getline(lines, line);) {
      const std::string name = line.substr(0, line.find(' '));
      if (name.rfind(kNamePrefix, 0) != 0) continue;
      const long pid = std::atol(name.c_str() + std::string(kNamePrefix).size());
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) run("ip netns del " + name);
    }
  }

  std::string relay_, host_, client_;
  std::vector<std::string> created_;
  std::string failure_;
  bool ok_ = false;
};

// The "expiry:device" user name of the relay a peer printed (its "ice" line
// names the URL and the user, never the credential).
struct HandedOut {
  std::string url;
  std::int64_t expiry = 0;
  std::string device;
};

HandedOut parseIceLine(const std::string& line) {
  HandedOut h;
  std::istringstream in(line);
  std::string word, user;
  in >> word >> h.url >> word >> user;
  const auto colon = user.find(':');
  if (colon == std::string::npos) return h;
  h.expiry = std::atoll(user.substr(0, colon).c_str());
  h.device = user.substr(colon + 1);
  return h;
}

class RelayedSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "these tests need an X server";
    // A missing prerequisite is a failure with its reason, never a pass.
    ASSERT_EQ(geteuid(), 0u) << "the relayed session needs root to build network namespaces (ip netns); run as root";
    net = std::make_unique<RelayNetwork>();
    ASSERT_TRUE(net->ok()) << net->failure();
  }

  void TearDown() override {
    if (HasFailure()) {
      for (const auto& line : client.lines()) std::cout << "client: " << line << std::endl;
      for (const auto& line : host.lines()) std::cout << "host: " << line << std::endl;
      if (server)
        for (const auto& line : server->lines()) std::cout << "server: " << line << std::endl;
      const auto& turn = coturn.lines();
      for (std::size_t i = turn.size() > 60 ? turn.size() - 60 : 0; i < turn.size(); ++i)
        std::cout << "coturn: " << turn[i] << std::endl;
    }
    // The processes end before their namespaces go.
    client.stop();
    host.stop();
    if (server) server->stop();
    coturn.stop();
    net.reset();
  }

  // Starts coturn and the server (TLS for the relay's address, TURN with
  // the shared secret) in the relay namespace; the signaling URL.
  std::string startRelayAndServer() {
    EXPECT_TRUE(coturn.start(kRelayIp, kTurnPort, kSecret, dir.path(), net->relay()))
        << "coturn (scripts/install-deps installs it): "
        << (coturn.lines().empty() ? "no output" : coturn.lines().back());
    const TestCertificate cert = makeCertificate(kRelayIp);
    writePrivate("cert.pem", cert.certPem);
    writePrivate("key.pem", cert.keyPem);
    writePrivate("turn-secret", kSecret);
    server = std::make_unique<ServerProcess>(std::string(), net->relay());
    const bool started =
        server->start({"--db=" + dir.file("vexel.db"), std::string("--listen=") + kRelayIp + ":0",
                       "--tls-cert=" + dir.file("cert.pem"), "--tls-key=" + dir.file("key.pem"),
                       "--turn=turn:" + std::string(kRelayIp) + ":" + std::to_string(kTurnPort) + "?transport=udp",
                       "--turn-secret-file=" + dir.file("turn-secret"), "--turn-ttl=600"},
                      20s);
    EXPECT_TRUE(started) << "the server did not start";
    return started ? server->signalingUrl() : std::string();
  }

  void writePrivate(const std::string& name, const std::string& text) {
    std::ofstream(dir.file(name)) << text;
    g_chmod(dir.file(name).c_str(), 0600);
  }

  // Starts a peer program in a namespace; its device id.
  std::string startPeer(ChildProcess& peer, std::vector<std::string> argv, const std::string& program,
                        std::vector<std::string> args) {
    argv.push_back(std::string(VX_BUILD_DIR) + "/tests/" + program);
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(std::string("--password=") + kPassword);
    argv.push_back("--ca=" + dir.file("cert.pem"));
    EXPECT_TRUE(peer.start(argv)) << program;
    auto idLine = peer.waitForLine("id ", 20s);
    EXPECT_TRUE(idLine) << program << " never registered";
    return idLine ? idLine->substr(3) : std::string();
  }

  // The relay the server handed a device: this coturn, with a user name for
  // that device that expires within the server's lifetime for credentials.
  void expectTimeLimitedRelay(ChildProcess& peer, const std::string& device) {
    auto line = peer.waitForLine("ice ", 5s);
    ASSERT_TRUE(line) << "no TURN relay in the registered answer";
    const HandedOut h = parseIceLine(*line);
    EXPECT_EQ(h.url, "turn:" + std::string(kRelayIp) + ":" + std::to_string(kTurnPort) + "?transport=udp");
    EXPECT_EQ(h.device, device);
    EXPECT_GT(h.expiry, nowSeconds() + 500);
    EXPECT_LE(h.expiry, nowSeconds() + 600);
  }

  // Runs the loop until peer prints a line starting with one of prefixes;
  // that line, or none.
  static std::optional<std::string> waitForAny(ChildProcess& peer, const std::vector<std::string>& prefixes,
                                               std::chrono::milliseconds limit) {
    std::optional<std::string> found;
    runLoopUntil(
        [&] {
          for (const auto& line : peer.lines())
            for (const auto& p : prefixes)
              if (line.rfind(p, 0) == 0) {
                found = line;
                return true;
              }
          return !peer.running();
        },
        limit);
    return found;
  }

  TempDir dir;
  std::unique_ptr<RelayNetwork> net;
  CoturnProcess coturn;
  std::unique_ptr<ServerProcess> server;
  ChildProcess host;
  ChildProcess client;
};

TEST_F(RelayedSessionTest, ASessionBetweenIsolatedNamespacesRunsThroughCoturn) {
  // The two sides reach the relay's address and nothing of each other.
  EXPECT_TRUE(net->hostRoutes(kRelayIp));
  EXPECT_TRUE(net->clientRoutes(kRelayIp));
  EXPECT_FALSE(net->hostRoutes(kClientIp)) << "the host could reach the client directly";
  EXPECT_FALSE(net->clientRoutes(kHostIp)) << "the client could reach the host directly";

  const std::string url = startRelayAndServer();
  ASSERT_FALSE(HasFailure());
  const std::string hostId = startPeer(host, net->host(), "test_host_peer", {"--server=" + url});
  ASSERT_FALSE(hostId.empty());
  expectTimeLimitedRelay(host, hostId);
  const std::string clientId =
      startPeer(client, net->client(), "test_client_peer", {"--server=" + url, "--host=" + hostId});
  ASSERT_FALSE(clientId.empty());
  expectTimeLimitedRelay(client, clientId);

  auto phase = waitForAny(client, {"phase connected", "phase failed", "phase ended"}, 90s);
  ASSERT_EQ(phase.value_or("no phase"), "phase connected");
  // The host's encoder may take a while to start on a busy machine.
  EXPECT_EQ(client.waitForLine("video ", 60s).value_or("no video"), "video 1920x1080");
  EXPECT_TRUE(host.waitForLine("phase connected", 10s));
  // The statistics of both sides name the path of the selected pair.
  EXPECT_EQ(client.waitForLine("transport ", 20s).value_or("no transport"), "transport relay");
  EXPECT_EQ(host.waitForLine("transport ", 20s).value_or("no transport"), "transport relay");
  EXPECT_FALSE(client.outputContains("transport p2p"));
  EXPECT_FALSE(host.outputContains("transport p2p"));
}

TEST_F(RelayedSessionTest, TheRelayRefusesAnExpiredCredentialFromAnIsolatedNamespace) {
  ASSERT_TRUE(coturn.start(kRelayIp, kTurnPort, kSecret, dir.path(), net->relay()))
      << (coturn.lines().empty() ? "no output" : coturn.lines().back());
  // Credentials made the server's way, one still valid (so that the refusal
  // is the expiry's doing) and one that expired a minute ago.
  struct Case {
    const char* what;
    std::int64_t expiry;
    bool relayed;
  } cases[] = {{"valid for ten minutes", nowSeconds() + 600, true}, {"expired a minute ago", nowSeconds() - 60, false}};
  for (const auto& c : cases) {
    const std::string user = std::to_string(c.expiry) + ":123456789";
    const std::string out =
        turnRun(kRelayIp, kTurnPort, user, server::IceServers::credentialFor(kSecret, user), net->client());
    EXPECT_EQ(turnRelayed(out), c.relayed) << c.what << "\n" << out;
    EXPECT_EQ(turnRefused(out), !c.relayed) << c.what << "\n" << out;
  }
}

}  // namespace
}  // namespace vx::test
