// SPDX-License-Identifier: GPL-3.0-or-later
// Two vexel-server processes on loopback sharing a PostgreSQL cluster and a
// Redis server, both started by the test from Debian's binaries: devices
// register on either node, see each other's presence, and hold a session
// across the two nodes exactly as on one; when a node is killed without a
// word, its devices are announced offline, come back on the other node with
// the same IDs and carry on with their session, and relays between devices
// of the surviving node never miss a frame.
#include <gtest/gtest.h>

#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/redis_process.h"
#include "tests/support/server_process.h"

namespace vx::test {
namespace {

using std::chrono::seconds;

Json relayFrame(const std::string& type, const std::string& req, const std::string& to, int n = 0) {
  Json j{{"t", type}, {"req", req}, {"to", to}};
  if (type == "sdp") j["desc"] = Json{{"type", "offer"}, {"sdp", "v=0\r\n"}};
  if (type == "ice")
    j["cand"] = Json{{"candidate", "candidate:" + std::to_string(n) + " 1 UDP 1 127.0.0.1 5000 typ host"},
                     {"sdpMid", nullptr},
                     {"sdpMLineIndex", 0}};
  return j;
}

// The presence pushed for vxId next, skipping those of other devices.
std::optional<Json> nextPresenceOf(Device& d, const std::string& vxId, seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    auto p = d.ws->nextOf(
        "presence", std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
    if (!p) return std::nullopt;
    for (const auto& item : (*p)["items"]) {
      if (item["vx_id"] == vxId) return item;
    }
  }
  return std::nullopt;
}

class MultiNode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PgCluster::shared().ok()) << PgCluster::shared().error();
    ASSERT_TRUE(redis.ok()) << redis.error();
    nodeArgs = {"--postgres=" + PgCluster::shared().createDatabase(), "--redis=" + redis.url()};
    ASSERT_TRUE(nodeA.start(nodeArgs)) << "node A did not start";
    ASSERT_TRUE(nodeB.start(nodeArgs)) << "node B did not start";
  }
  void TearDown() override {
    if (nodeA.running()) nodeA.stop();
    if (nodeB.running()) nodeB.stop();
  }

  // host accepts a session request from client; the request is known to both nodes.
  void session(Device& host, Device& client, const std::string& req) {
    client.ws->send(Json{{"t", "connect"}, {"req", req}, {"host_id", host.vxId}});
    auto incoming = host.ws->nextOf("incoming");
    ASSERT_TRUE(incoming) << "the request did not reach the host";
    EXPECT_EQ((*incoming)["from"]["vx_id"], client.vxId);
    EXPECT_EQ((*incoming)["from"]["pubkey"], client.pubkey);
    const Json answer{
        {"t", "answer"}, {"req", req}, {"accepted", true}, {"rights", Json::array()}, {"reason", nullptr}};
    host.ws->send(answer);
    auto got = client.ws->nextOf("answer");
    ASSERT_TRUE(got) << "the answer did not reach the client";
    EXPECT_EQ(*got, answer);
  }

  // Both ways, each frame arrives as sent.
  void relaysBothWays(Device& a, Device& b, const std::string& req) {
    const Json offer = relayFrame("sdp", req, b.vxId);
    a.ws->send(offer);
    auto sdp = b.ws->nextOf("sdp");
    ASSERT_TRUE(sdp);
    EXPECT_EQ(*sdp, offer);
    const Json cand = relayFrame("ice", req, a.vxId, 7);
    b.ws->send(cand);
    auto ice = a.ws->nextOf("ice");
    ASSERT_TRUE(ice);
    EXPECT_EQ(*ice, cand);
  }

  // `away` comes back through `node` with its token: the same ID, seen
  // online again by `client`, and the session `req` between them goes on.
  void comesBack(Device& away, Device& back, ServerProcess& node, Device& client, const std::string& req) {
    back.pubkey = away.pubkey;
    back.join(node.signalingUrl(), away.token);
    EXPECT_EQ(back.vxId, away.vxId);
    auto again = nextPresenceOf(client, away.vxId, seconds(5));
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["online"], true);
    relaysBothWays(client, back, req);
  }

  RedisProcess redis;
  std::vector<std::string> nodeArgs;
  ServerProcess nodeA;
  ServerProcess nodeB;
};

TEST_F(MultiNode, ASessionAcrossTwoNodesWorksAsOnOne) {
  Device host;
  host.join(nodeA.signalingUrl());
  Device client;
  client.join(nodeB.signalingUrl());
  ASSERT_FALSE(host.vxId.empty());
  ASSERT_FALSE(client.vxId.empty());
  EXPECT_NE(host.vxId, client.vxId);

  // Errors are decided on the shared state too: an unknown ID, a known one offline.
  client.ws->send(Json{{"t", "connect"}, {"req", "r0"}, {"host_id", "000000000"}});
  auto unknown = client.ws->nextOf("error");
  ASSERT_TRUE(unknown);
  EXPECT_EQ((*unknown)["code"], "unknown_host");

  session(host, client, "req-1");
  relaysBothWays(client, host, "req-1");

  // The client may watch the host that gave it a session, from the other node.
  client.ws->send(Json{{"t", "presence_sub"}, {"ids", Json::array({host.vxId})}});
  auto online = nextPresenceOf(client, host.vxId, seconds(5));
  ASSERT_TRUE(online);
  EXPECT_EQ((*online)["online"], true);

  // A frame outside the request's pair is dropped on either node.
  Device stranger;
  stranger.join(nodeB.signalingUrl());
  stranger.ws->send(relayFrame("sdp", "req-1", host.vxId));
  ASSERT_TRUE(stranger.ws->roundTrip());
  ASSERT_TRUE(host.ws->roundTrip());
  EXPECT_FALSE(host.ws->nextOf("sdp", std::chrono::milliseconds(300))) << "a stranger's frame was relayed";

  // The host leaves node A: the watcher on node B is told.
  host.ws->close();
  auto offline = nextPresenceOf(client, host.vxId, seconds(5));
  ASSERT_TRUE(offline);
  EXPECT_EQ((*offline)["online"], false);

  // It comes back through node B with its token: the same ID, online again,
  // and its session request still known.
  Device back;
  comesBack(host, back, nodeB, client, "req-1");
  if (HasFatalFailure()) return;

  // A device registering on the other node while its socket is still open
  // here replaces the older socket.
  Device twice;
  twice.pubkey = client.pubkey;
  twice.join(nodeA.signalingUrl(), client.token);
  EXPECT_EQ(twice.vxId, client.vxId);
  EXPECT_EQ(client.ws->waitClosed(), 4001) << "the older socket on node B was not replaced";
  relaysBothWays(twice, back, "req-1");
}

TEST_F(MultiNode, AKilledNodesDevicesComeBackOnTheOtherNode) {
  // A session across the nodes, and one within the surviving node.
  Device host;
  host.join(nodeA.signalingUrl());
  Device client;
  client.join(nodeB.signalingUrl());
  session(host, client, "cross");
  Device p;
  p.join(nodeB.signalingUrl());
  Device q;
  q.join(nodeB.signalingUrl());
  session(p, q, "local");
  client.ws->send(Json{{"t", "presence_sub"}, {"ids", Json::array({host.vxId})}});
  auto online = nextPresenceOf(client, host.vxId, seconds(5));
  ASSERT_TRUE(online);
  ASSERT_EQ((*online)["online"], true);

  // Relays on node B run on while node A dies without a word.
  constexpr int kBefore = 30;
  constexpr int kAfter = 30;
  for (int i = 0; i < kBefore; ++i) q.ws->send(relayFrame("ice", "local", p.vxId, i));
  nodeA.stop(9);
  ASSERT_FALSE(nodeA.running());
  for (int i = kBefore; i < kBefore + kAfter; ++i) q.ws->send(relayFrame("ice", "local", p.vxId, i));
  for (int i = 0; i < kBefore + kAfter; ++i) {
    auto ice = p.ws->nextOf("ice");
    ASSERT_TRUE(ice) << "relay " << i << " on the surviving node was lost";
    EXPECT_EQ((*ice)["cand"]["candidate"], "candidate:" + std::to_string(i) + " 1 UDP 1 127.0.0.1 5000 typ host");
  }

  // Before its heartbeat expires, a request for the dead node's device is
  // answered at once instead of vanishing: no node reads what is sent there.
  client.ws->send(Json{{"t", "connect"}, {"req", "node-gone"}, {"host_id", host.vxId}});
  auto gone = client.ws->nextOf("error");
  ASSERT_TRUE(gone) << "the request for the dead node's device vanished";
  EXPECT_EQ((*gone)["code"], "host_offline");
  EXPECT_EQ((*gone)["req"], "node-gone");

  // The dead node's device is announced offline once its heartbeat expires.
  auto offline = nextPresenceOf(client, host.vxId, seconds(20));
  ASSERT_TRUE(offline) << "the killed node's device was never announced offline";
  EXPECT_EQ((*offline)["online"], false);
  client.ws->send(Json{{"t", "connect"}, {"req", "while-away"}, {"host_id", host.vxId}});
  auto away = client.ws->nextOf("error");
  ASSERT_TRUE(away);
  EXPECT_EQ((*away)["code"], "host_offline");

  // Its socket is gone; it reconnects to node B with the same ID and the
  // session it had goes on.
  host.ws->waitClosed(std::chrono::milliseconds(5000));
  Device back;
  comesBack(host, back, nodeB, client, "cross");
}

}  // namespace
}  // namespace vx::test
