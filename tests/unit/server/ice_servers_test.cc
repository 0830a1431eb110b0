// SPDX-License-Identifier: GPL-3.0-or-later
// Time-limited TURN credentials: the shared-secret scheme a relay checks
// (coturn's use-auth-secret), per device, and their renewal before expiry
// through a fresh "registered".
#include <gtest/gtest.h>

#include <memory>

#include "base/virtual_scheduler.h"
#include "server/ice_servers.h"
#include "server/signaling_hub.h"
#include "server/sqlite_device_store.h"
#include "tests/support/fake_signaling_peer.h"

namespace vx::server {
namespace {

using std::chrono::seconds;

// The user name is the expiry in Unix seconds, a colon and the device id. The HMAC is keyed with
// the shared secret, so a relay holding that secret can recompute the credential without asking
// this server. The 20 bytes of SHA-1 become 28 base64 characters.
TEST(IceServers, CredentialIsBase64OfHmacSha1OfTheUserName) {
  // Reference value computed independently (Python's hmac module).
  EXPECT_EQ(IceServers::credentialFor("north wind", "1700086400:123456782"), "a20l6lbZvYKzXkLqAn2CdvGUNga=");
  // One second more in the expiry, or another secret, gives a different credential, so a client
  // cannot extend its own lifetime by editing the user name.
  EXPECT_NE(IceServers::credentialFor("north wind", "1700086401:123456782"), "a20l6lbZvYKzXkLqAn2CdvGUNga=");
  EXPECT_NE(IceServers::credentialFor("south wind", "1700086400:123456782"), "a20l6lbZvYKzXkLqAn2CdvGUNga=");
}

TEST(IceServers, OnlyTurnEntriesWithoutAUserGetDeviceCredentials) {
  const IceServers ice({{"stun:s.example.org", "", ""},
                        {"turn:t.example.org:3478?transport=udp", "", ""},
                        {"turns:t.example.org:5349", "", ""},
                        {"turn:other.example.org", "alice", "static"}},
                       "north wind", seconds(86400));
  // The time is in milliseconds and the expiry in whole seconds: 1700000000123 becomes 1700000000,
  // and adding the lifetime of 86400 gives 1700086400.
  const Json j = ice.forDevice("123456782", 1'700'000'000'123);
  const Json& list = j["iceServers"];
  ASSERT_EQ(list.size(), 4u);
  // An entry that needs no login carries only its urls, without empty username or credential
  // fields.
  EXPECT_EQ(list[0], (Json{{"urls", "stun:s.example.org"}}));
  for (int i : {1, 2}) {
    EXPECT_EQ(list[i]["username"], "1700086400:123456782") << i;
    EXPECT_EQ(list[i]["credential"], "a20l6lbZvYKzXkLqAn2CdvGUNga=") << i;
  }
  EXPECT_EQ(list[3]["username"], "alice");
  EXPECT_EQ(list[3]["credential"], "static");
  // Renewal is due after three quarters of the lifetime: 86400 s * 3 / 4 = 64800 s, or 64,800,000
  // ms after the given time.
  EXPECT_EQ(ice.renewAtMillis(1'000'000), 1'000'000 + 64'800'000);

  // Built from ready JSON, the list is handed out unchanged to any device and has no renewal time,
  // as nothing in it expires.
  const IceServers fixed(Json{{"iceServers", Json::array()}});
  EXPECT_EQ(fixed.forDevice("123456782", 5), (Json{{"iceServers", Json::array()}}));
  EXPECT_FALSE(fixed.renewAtMillis(5));
}

// The lifetime of 400 s puts the renewal at 300 s. The test checks just before and just after that
// point, at 290 s and 310 s, on the virtual clock.
TEST(IceServers, HubRenewsCredentialsBeforeTheyExpire) {
  ScopedVirtualScheduler sched;
  SqliteDb db{":memory:"};
  SqliteDeviceStore store{db};
  SignalingLimits limits;
  // The peer sends nothing after registering, so the idle timeout has to lie far beyond the 310 s
  // that pass here.
  limits.idleTimeout = seconds(100000);  // this test is about credentials only
  SignalingHub hub(store, limits, IceServers({{"turn:relay.example.org", "", ""}}, "north wind", seconds(400)));
  auto peer = std::make_shared<test::FakeSignalingPeer>();
  const ConnId id = hub.open(peer);
  hub.receiveText(
      id, Json{{"t", "register"}, {"pubkey", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}, {"device_token", nullptr}}
              .dump());
  const Json first = peer->last();
  ASSERT_EQ(first["t"], "registered");
  const std::string vxId = first["vx_id"];
  const std::string user = first["ice"]["iceServers"][0]["username"];
  // The part before the colon is the expiry. It can be compared exactly because the hub reads the
  // same virtual wall clock as the test.
  const std::int64_t expiry = std::stoll(user.substr(0, user.find(':')));
  EXPECT_EQ(user.substr(user.find(':') + 1), vxId);
  EXPECT_EQ(expiry, sched->wallMicros() / 1'000'000 + 400);
  EXPECT_EQ(first["ice"]["iceServers"][0]["credential"], IceServers::credentialFor("north wind", user));
  // Empties the record of sent frames, so that whatever is found later was sent after the
  // registration answer.
  peer->takeAll();

  sched->advance(seconds(290));  // before three quarters of the lifetime: nothing yet
  EXPECT_TRUE(peer->takeAll().empty());
  // Now at 310 s: past the renewal point but before the first credentials run out at 400 s, so the
  // device is never left without valid ones. Exactly one frame is expected, with the same vx_id
  // and a later expiry.
  sched->advance(seconds(20));
  const auto frames = peer->takeAll();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["t"], "registered");
  EXPECT_EQ(frames[0]["vx_id"], vxId);
  EXPECT_EQ(frames[0]["device_token"], "");  // the device keeps its token
  const std::string renewed = frames[0]["ice"]["iceServers"][0]["username"];
  EXPECT_GT(std::stoll(renewed.substr(0, renewed.find(':'))), expiry);
  EXPECT_EQ(frames[0]["ice"]["iceServers"][0]["credential"], IceServers::credentialFor("north wind", renewed));
}

}  // namespace
}  // namespace vx::server
