// SPDX-License-Identifier: GPL-3.0-or-later
// Per-address limits: which key a client address counts under (IPv6 per
// /64), the counter the network core bounds sockets with, and the hub's
// bound on new devices from one address.
#include <gtest/gtest.h>

#include "base/virtual_scheduler.h"
#include "server/address_counter.h"
#include "server/address_key.h"
#include "server/signaling_hub.h"
#include "server/sqlite_device_store.h"
#include "tests/support/fake_signaling_peer.h"

namespace vx::server {
namespace {

TEST(AddressKey, IPv4CountsAloneAndIPv6PerSlash64) {
  const std::pair<const char*, const char*> cases[] = {
      {"203.0.113.5:4000", "203.0.113.5"},
      {"203.0.113.5", "203.0.113.5"},
      {"[2001:db8:1:2:aa:bb:cc:dd]:443", "2001:db8:1:2::/64"},
      {"[2001:db8:1:2::ffff]:443", "2001:db8:1:2::/64"},
      {"[2001:db8:1:3::1]:443", "2001:db8:1:3::/64"},
      {"2001:db8:1:2::7", "2001:db8:1:2::/64"},
      {"[::ffff:203.0.113.5]:80", "203.0.113.5"},
      {"[::1]:5000", "::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& [remote, key] : cases) EXPECT_EQ(addressKey(remote), key) << remote;
}

TEST(AddressCounter, EachKeyHoldsAtMostItsLimit) {
  AddressCounter counter(2);
  EXPECT_TRUE(counter.tryAdd("a"));
  EXPECT_TRUE(counter.tryAdd("a"));
  EXPECT_FALSE(counter.tryAdd("a"));
  EXPECT_TRUE(counter.tryAdd("b")) << "other keys are not affected";
  counter.remove("a");
  EXPECT_TRUE(counter.tryAdd("a"));
  EXPECT_EQ(counter.count("a"), 2u);
  counter.remove("b");
  counter.remove("b");
  EXPECT_EQ(counter.keys(), 1u) << "a key with nothing is forgotten";
}

TEST(SignalingHubAddresses, NewDevicesFromOneAddressAreBoundedButKnownDevicesStillReturn) {
  ScopedVirtualScheduler sched;
  SqliteDb db{":memory:"};
  SqliteDeviceStore store{db};
  SignalingLimits limits;
  limits.newDevicesPerAddressPerHour = 3;
  SignalingHub hub(store, limits, Json::object());
  const std::string key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  auto registerFrom = [&](const std::string& address, const std::optional<std::string>& token = {}) {
    auto peer = std::make_shared<test::FakeSignalingPeer>(address);
    ConnId id = hub.open(peer);
    Json reg{{"t", "register"}, {"pubkey", key}, {"device_token", token ? Json(*token) : Json(nullptr)}};
    hub.receiveText(id, reg.dump());
    return peer->last();
  };
  std::string firstToken;
  for (int i = 0; i < 3; ++i) {
    Json r = registerFrom("[2001:db8:7:7::" + std::to_string(i + 1) + "]:5000");
    ASSERT_EQ(r["t"], "registered") << i;
    if (i == 0) firstToken = r["device_token"];
  }
  // A fourth address of the same /64 is over the bound.
  Json refused = registerFrom("[2001:db8:7:7:ffff::9]:5000");
  EXPECT_EQ(refused["t"], "error");
  EXPECT_EQ(refused["code"], "rate_limited");
  EXPECT_GT(refused["retry_after"].get<int>(), 0);
  // Another /64 and a device that proves its token are not affected.
  EXPECT_EQ(registerFrom("[2001:db8:7:8::1]:5000")["t"], "registered");
  EXPECT_EQ(registerFrom("[2001:db8:7:7::99]:5000", firstToken)["t"], "registered");
}

TEST(SignalingHubAddresses, SocketsFromOneAddressAreBoundedAndClosedOnesGiveTheirPlaceBack) {
  ScopedVirtualScheduler sched;
  SqliteDb db{":memory:"};
  SqliteDeviceStore store{db};
  SignalingLimits limits;
  limits.socketsPerAddress = 2;
  SignalingHub hub(store, limits, Json::object());
  auto openFrom = [&](const std::string& address) {
    auto peer = std::make_shared<test::FakeSignalingPeer>(address);
    return std::make_pair(hub.open(peer), peer);
  };
  auto [first, firstPeer] = openFrom("[2001:db8:5:5::1]:1000");
  auto [second, secondPeer] = openFrom("[2001:db8:5:5::2]:1000");
  EXPECT_FALSE(firstPeer->closeCode());
  EXPECT_FALSE(secondPeer->closeCode());
  // A third socket from the same /64 is closed at once and never counted.
  auto [third, thirdPeer] = openFrom("[2001:db8:5:5:9::3]:1000");
  EXPECT_EQ(thirdPeer->closeCode(), 1008);
  hub.receiveText(third, R"({"t":"ping"})");
  EXPECT_TRUE(thirdPeer->sent().empty()) << "a refused socket is not served";
  // Other addresses are not affected.
  auto [other, otherPeer] = openFrom("198.51.100.9:1000");
  EXPECT_FALSE(otherPeer->closeCode());
  // A closed socket gives its place back, once.
  hub.closed(first, 1000, "closed");
  hub.closed(first, 1000, "closed");
  EXPECT_FALSE(openFrom("[2001:db8:5:5::4]:1000").second->closeCode());
  EXPECT_EQ(openFrom("[2001:db8:5:5::5]:1000").second->closeCode(), 1008);
  // The refused socket's own close event gives back nothing it never took.
  hub.closed(third, 1008, "closed");
  EXPECT_EQ(openFrom("[2001:db8:5:5::6]:1000").second->closeCode(), 1008);
}

}  // namespace
}  // namespace vx::server
