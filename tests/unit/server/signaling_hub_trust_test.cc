// SPDX-License-Identifier: GPL-3.0-or-later
// Account trust on the signaling side: what "registered" reports for each
// state of a device, when it is sent again, and which "connect" requests of
// kind "trusted" reach their host.
#include <gtest/gtest.h>

#include <memory>

#include "base/virtual_scheduler.h"
#include "server/signaling_hub.h"
#include "server/sqlite_device_store.h"
#include "tests/support/fake_device_trust_source.h"
#include "tests/support/fake_signaling_peer.h"

namespace vx::server {
namespace {

using test::FakeSignalingPeer;

// Every device in these tests registers with this one key, so only the ID, token and connection
// that the hub hands out tell two of them apart.
constexpr const char* kKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

class SignalingHubTrustTest : public ::testing::Test {
 protected:
  // What a test keeps of one registered device. `registered` is the reply to the first
  // registration and is not updated afterwards; later reports come from reregister() or from the
  // peer's queue.
  struct Dev {
    std::shared_ptr<FakeSignalingPeer> peer;
    ConnId id = 0;
    std::string vxId;
    std::string token;
    Json registered;
  };

  // The hub gets a plain pointer to `trust`, so the fixture has to keep that object alive for as
  // long as the hub.
  SignalingHubTrustTest() {
    hub = std::make_unique<SignalingHub>(store, SignalingLimits{}, Json::object());
    hub->setTrustSource(&trust);
  }

  // Opens a connection and registers on it, then takes the ID and token from the last frame the
  // peer received. The queue is emptied at the end, so a later takeAll() shows only what came
  // after joining.
  Dev join(bool optIn = true) {
    Dev d;
    d.peer = std::make_shared<FakeSignalingPeer>();
    d.id = hub->open(d.peer);
    send(d, Json{{"t", "register"}, {"pubkey", kKey}, {"device_token", nullptr}, {"trusted", optIn}});
    d.registered = d.peer->last();
    d.vxId = d.registered["vx_id"];
    d.token = d.registered["device_token"];
    d.peer->takeAll();
    return d;
  }
  // Registers again on the same socket (the app does so after a settings change).
  Json reregister(Dev& d, bool optIn) {
    // This frame leaves `device_token` out, where join() sends it as null. The queue is drained
    // and its last frame returned, so anything that was waiting is dropped.
    send(d, Json{{"t", "register"}, {"pubkey", kKey}, {"trusted", optIn}});
    return d.peer->takeAll().back();
  }
  void send(const Dev& d, const Json& frame) { hub->receiveText(d.id, frame.dump()); }
  // Returns the host's newest frame if the host received anything, otherwise the requester's
  // newest, and a null Json if neither did. The host's queue must be empty beforehand, or an old
  // frame would pass for a delivery. Callers tell the outcomes apart by "t": "incoming" for a
  // delivery, "error" for a refusal.
  Json connect(const Dev& from, const Dev& host, const std::string& kind, const std::string& req) {
    send(from, Json{{"t", "connect"},
                    {"req", req},
                    {"host_id", host.vxId},
                    {"from", {{"name", "x"}}},
                    {"rights", {"control"}},
                    {"auth", {{"kind", kind}, {"nonce", ""}, {"proof", ""}}}});
    auto host_frames = host.peer->takeAll();
    if (!host_frames.empty()) return host_frames.back();
    auto own = from.peer->takeAll();
    return own.empty() ? Json() : own.back();
  }

  // Members are destroyed in reverse order: the hub goes first, then the trust source and the
  // store it was given, then the database under the store, and the scheduler last. Keep that order
  // when adding members.
  ScopedVirtualScheduler sched;
  SqliteDb db{":memory:"};
  SqliteDeviceStore store{db};
  test::FakeDeviceTrustSource trust;
  std::unique_ptr<SignalingHub> hub;
};

TEST_F(SignalingHubTrustTest, RegisteredReportsTheFirstUnmetConditionOfTrust) {
  struct Case {
    const char* what;
    bool linked;
    bool totp;
    bool marked;
    bool optIn;
    bool trusted;
    const char* reason;
  };
  // The first row misses three conditions at once (no link, no two-factor, no mark) and must
  // report the missing link. The next three rows miss exactly one condition each, so each reason
  // is seen on its own.
  const Case cases[] = {
      {"unlinked", false, false, false, true, false, "not_linked"},
      {"account without two-factor", true, false, true, true, false, "totp_required"},
      {"not marked by the account", true, true, false, true, false, "not_trusted"},
      {"device did not opt in", true, true, true, false, false, "not_opted_in"},
      {"everything in place", true, true, true, true, true, ""},
  };
  for (const auto& c : cases) {
    Dev d = join(c.optIn);
    // The link can only be made after join(), because the device has no ID before that. The second
    // registration is what lets the hub report the new state.
    if (c.linked) trust.link(d.vxId, "acc-1", c.marked, c.totp);
    const Json reg = reregister(d, c.optIn);
    EXPECT_EQ(reg["t"], "registered") << c.what;
    EXPECT_EQ(reg["linked"], c.linked) << c.what;
    EXPECT_EQ(reg["trusted"], c.trusted) << c.what;
    EXPECT_EQ(reg["trusted_reason"], c.reason) << c.what;
  }
}

TEST_F(SignalingHubTrustTest, RegisteredIsSentAgainOnlyWhenTrustChanges) {
  Dev d = join();
  EXPECT_EQ(d.registered["trusted_reason"], "not_linked");
  // The device is still unlinked, just as it was at registration, so a refresh must stay silent.
  hub->refreshTrust(d.vxId);
  EXPECT_TRUE(d.peer->takeAll().empty()) << "nothing changed";

  trust.link(d.vxId, "acc-1", false, true);
  hub->refreshTrust(d.vxId);
  auto frames = d.peer->takeAll();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["t"], "registered");
  EXPECT_EQ(frames[0]["vx_id"], d.vxId);
  EXPECT_EQ(frames[0]["device_token"], "") << "the device keeps its token";
  EXPECT_EQ(frames[0]["linked"], true);
  EXPECT_EQ(frames[0]["trusted_reason"], "not_trusted");

  trust.link(d.vxId, "acc-1", true, true);
  hub->refreshTrust(d.vxId);
  EXPECT_EQ(d.peer->takeAll().at(0)["trusted"], true);
  // The comparison must be with the last report and not with the one from registration: the device
  // is trusted now as it was a moment ago, though it began unlinked.
  hub->refreshTrust(d.vxId);
  EXPECT_TRUE(d.peer->takeAll().empty());

  trust.unlink(d.vxId);
  hub->refreshTrust(d.vxId);
  frames = d.peer->takeAll();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["linked"], false);
  EXPECT_EQ(frames[0]["trusted"], false);
  hub->refreshTrust("999999999");  // offline or unknown: nothing to do
}

TEST_F(SignalingHubTrustTest, TrustedConnectReachesOnlyATrustedHostFromATrustedDeviceOfTheSameAccount) {
  Dev host = join();
  Dev sameAccount = join();
  Dev sameAccountUntrusted = join();
  Dev otherAccount = join();
  Dev unlinked = join();
  // All five devices registered while still unlinked, and neither a refresh nor a new registration
  // follows before the first connect. Its delivery therefore depends on the links as they stand
  // when the request arrives.
  trust.link(host.vxId, "acc-1");
  trust.link(sameAccount.vxId, "acc-1");
  trust.link(sameAccountUntrusted.vxId, "acc-1", false);  // linked, not marked trusted
  trust.link(otherAccount.vxId, "acc-2");

  Json delivered = connect(sameAccount, host, "trusted", "req-1");
  EXPECT_EQ(delivered["t"], "incoming");
  EXPECT_EQ(delivered["auth"]["kind"], "trusted");
  EXPECT_EQ(delivered["from"]["vx_id"], sameAccount.vxId);
  EXPECT_EQ(delivered["vouched"], true) << "the host learns that the service checked it";

  // Three different causes, namely a device without the mark, another account and no account, give
  // the same code. The request ID ends in the requester's ID, so the echoed "req" shows that the
  // error answers this very request.
  for (const Dev* requester : {&sameAccountUntrusted, &otherAccount, &unlinked}) {
    Json refused = connect(*requester, host, "trusted", "req-" + requester->vxId);
    EXPECT_EQ(refused["t"], "error");
    EXPECT_EQ(refused["code"], "not_trusted");
    EXPECT_EQ(refused["req"], "req-" + requester->vxId);
  }
  // A password request is not affected by account trust, and is never vouched for.
  Json password = connect(otherAccount, host, "session", "req-pw");
  EXPECT_EQ(password["t"], "incoming");
  EXPECT_FALSE(password.contains("vouched"));

  // The host's trust lapses (for instance its account turned two-factor off).
  trust.link(host.vxId, "acc-1", true, false);
  Json lapsed = connect(sameAccount, host, "trusted", "req-2");
  EXPECT_EQ(lapsed["code"], "not_trusted");
  // A host that opted out of account trust refuses too.
  trust.link(host.vxId, "acc-1");
  reregister(host, false);
  EXPECT_EQ(connect(sameAccount, host, "trusted", "req-3")["code"], "not_trusted");
}

TEST_F(SignalingHubTrustTest, ADeviceWatchesOnlyItsAccountsDevicesAndContacts) {
  Dev me = join(), mine = join(), contact = join(), stranger = join();
  // Neither `me` nor `mine` is marked as trusted, so sharing an account is enough to watch
  // presence; the mark matters only for connecting.
  trust.link(me.vxId, "acc-1", false);
  trust.link(mine.vxId, "acc-1", false);
  trust.link(stranger.vxId, "acc-2");
  trust.addContact("acc-1", contact.vxId);
  me.peer->takeAll();
  hub->receiveText(me.id, Json{{"t", "presence_sub"}, {"ids", {mine.vxId, contact.vxId, stranger.vxId}}}.dump());
  Json answer = me.peer->last();
  ASSERT_EQ(answer["t"], "presence");
  std::vector<std::string> watched;
  for (const auto& item : answer["items"]) watched.push_back(item["vx_id"]);
  // The stranger is left out of the answer without an error, and the other two come back in the
  // order they were asked for.
  EXPECT_EQ(watched, (std::vector<std::string>{mine.vxId, contact.vxId}));
}

TEST(SignalingHubWithoutAccounts, ReportsNoTrustAndRefusesTrustedConnects) {
  ScopedVirtualScheduler sched;
  SqliteDb db{":memory:"};
  SqliteDeviceStore store{db};
  // setTrustSource() is not called here, unlike in the fixture. Both devices opt in below, and
  // still nothing may be reported as linked.
  SignalingHub hub(store, SignalingLimits{}, Json::object());
  auto a = std::make_shared<FakeSignalingPeer>();
  auto b = std::make_shared<FakeSignalingPeer>();
  const ConnId ia = hub.open(a);
  const ConnId ib = hub.open(b);
  for (auto [id, peer] : {std::pair{ia, a}, std::pair{ib, b}})
    hub.receiveText(id, Json{{"t", "register"}, {"pubkey", kKey}, {"trusted", true}}.dump());
  EXPECT_EQ(a->last()["trusted_reason"], "");
  EXPECT_EQ(a->last()["linked"], false);
  const std::string hostId = b->last()["vx_id"];
  hub.receiveText(ia,
                  Json{{"t", "connect"}, {"req", "r"}, {"host_id", hostId}, {"auth", {{"kind", "trusted"}}}}.dump());
  EXPECT_EQ(a->last()["code"], "not_trusted");
}

}  // namespace
}  // namespace vx::server
