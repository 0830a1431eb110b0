// SPDX-License-Identifier: GPL-3.0-or-later
// Connections are admitted at accept, before anything is read: one address
// holding many idle connections, or opening them fast, is refused past its
// limits while a device from another address registers and pings, and the
// server as a whole keeps places for addresses that hold few.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/integration/server/raw_connection.h"
#include "tests/integration/server/signaling_fixture.h"
#include "tests/support/server_process.h"

namespace vx::test {
namespace {

using Connections = std::vector<std::unique_ptr<RawConnection>>;

Connections openIdle(const std::string& source, int port, int count) {
  Connections out;
  for (int i = 0; i < count; ++i) {
    out.push_back(std::make_unique<RawConnection>(source, port));
    EXPECT_TRUE(out.back()->connected()) << "connection " << i << " from " << source;
  }
  return out;
}

// How many of conns the server kept: those that still answer.
int answering(Connections& conns) {
  int n = 0;
  for (auto& c : conns) n += c->healthAnswered() ? 1 : 0;
  return n;
}

// A device from 127.0.0.1 registers and pings, and a health probe from
// there is answered.
void expectServedFromAnotherAddress(ServerProcess& server) {
  Device device;
  device.join(server.signalingUrl());
  EXPECT_FALSE(device.vxId.empty());
  EXPECT_TRUE(device.ws->roundTrip());
  RawConnection probe("127.0.0.1", portOf(server.baseUrl()));
  EXPECT_TRUE(probe.healthAnswered());
}

TEST(ConnectionAdmission, IdleConnectionsOfOneAddressPastItsLimitAreClosedAndOthersAreServed) {
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.start({"--db=" + dir.file("s.db"), "--address-connections=20"}));
  const int port = portOf(server.baseUrl());
  Connections attacker = openIdle("127.0.0.2", port, 50);

  expectServedFromAnotherAddress(server);
  EXPECT_EQ(answering(attacker), 20);

  // Places come back when connections close.
  attacker.clear();
  int tries = 0;
  EXPECT_TRUE(runLoopUntil([&] {
    ++tries;
    return RawConnection("127.0.0.2", port).healthAnswered();
  })) << "after "
      << tries << " tries";
}

TEST(ConnectionAdmission, OneAddressOpeningConnectionsFastIsRefusedPastItsRate) {
  TempDir dir;
  ServerProcess server;
  // A burst of 10, then one every 6 s.
  ASSERT_TRUE(server.start({"--db=" + dir.file("s.db"), "--address-connection-rate=10"}));
  const int port = portOf(server.baseUrl());
  int answered = 0;
  int refused = 0;
  for (int i = 0; i < 30; ++i) {
    RawConnection c("127.0.0.2", port);
    (c.healthAnswered() ? answered : refused)++;
  }
  EXPECT_GE(answered, 10);
  EXPECT_GE(refused, 15);
  expectServedFromAnotherAddress(server);
}

TEST(ConnectionAdmission, TheLastPlacesOfTheServerAreKeptForAddressesHoldingFew) {
  TempDir dir;
  ServerProcess server;
  // 40 places, the last 5 only for addresses holding fewer than 4.
  ASSERT_TRUE(server.start({"--db=" + dir.file("s.db"), "--max-connections=40", "--address-connections=1000"}));
  const int port = portOf(server.baseUrl());
  Connections attacker = openIdle("127.0.0.2", port, 60);

  expectServedFromAnotherAddress(server);
  EXPECT_EQ(answering(attacker), 35);
}

}  // namespace
}  // namespace vx::test
