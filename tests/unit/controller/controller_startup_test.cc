// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's start-up, derived values, registration handling and
// disposal, with every seam faked.
#include <gtest/gtest.h>

#include "protocol/vx_ids.h"
#include "tests/support/controller_test_rig.h"
#include "tests/support/log_capture.h"

namespace vx {
namespace {

using test::ControllerTestRig;

// sched comes before rig because the rig is built on *sched: members are constructed in
// declaration order and destroyed in reverse, so the scheduler exists before the rig and outlives
// it.
class ControllerStartup : public ::testing::Test {
 protected:
  ScopedVirtualScheduler sched;
  ControllerTestRig rig{*sched};
};

TEST_F(ControllerStartup, EmptyStoreStartsWithDefaultsAndANewSavedKeyPairBeforeSignaling) {
  auto c = rig.make();
  bool readyBeforeConnect = false;
  // The flag latches: one notification that finds ready() true while no channel exists is enough,
  // and later notifications cannot clear it. sub has to stay in scope, since the observer is
  // removed when its Subscription ends.
  auto sub = c->observe([&] {
    if (c->ready() && rig.connector->channels().empty()) readyBeforeConnect = true;
  });
  rig.run(c->init());
  EXPECT_TRUE(c->ready());
  EXPECT_TRUE(readyBeforeConnect) << "ready must be set before the signaling connection is attempted";
  EXPECT_EQ(c->settings(), AppSettings{});
  EXPECT_TRUE(c->account().contacts().empty());
  EXPECT_TRUE(c->sessions().history().empty());
  EXPECT_FALSE(c->account().account());
  EXPECT_EQ(c->incoming().failedAttempts(), 0);
  EXPECT_EQ(c->identity().vxId(), "");
  ASSERT_TRUE(c->identity().deviceKeys());
  // Reading the pair back through the store shows that it was saved, not only generated in memory.
  // The ASSERT above also guards the dereference of deviceKeys() further down.
  EXPECT_EQ(rig.run(c->store()->loadDeviceKeyPair()), c->identity().deviceKeys());
  EXPECT_EQ(c->incoming().sessionPassword().size(), 6u);
  EXPECT_EQ(c->identity().platform(), "linux");
  EXPECT_EQ(c->identity().osVersion(), "24.04");
  EXPECT_EQ(c->identity().deviceName(), "Ubuntu 24.04 LTS");
  EXPECT_EQ(c->identity().fingerprint().size(), 64u);
  // Either state passes: permissions already marked as queried, or exactly one "permissions" call
  // counted on the fake native side. The check therefore does not depend on how far the query has
  // got.
  EXPECT_TRUE(c->permissions().queried || rig.native->count("permissions") == 1);
  // The session password file holds the current one.
  rig.settleUntil([&] { return rig.dir.exists("config/vexel/session_password"); });
  // The file ends in a newline, so a password of 6 characters gives 7 bytes.
  EXPECT_EQ(rig.dir.read("config/vexel/session_password"), c->incoming().sessionPassword() + "\n");

  // The registration went out with the device's facts.
  rig.settleUntil([&] { return !rig.sent("register").empty(); });
  // Registration goes out after init() has returned, hence the wait above. The store started
  // empty, so there is no token to present and device_token reads as null.
  auto reg = rig.sent("register").at(0);
  EXPECT_EQ(reg["pubkey"], c->identity().deviceKeys()->publicKeyBase64());
  EXPECT_TRUE(reg["device_token"].is_null());
  EXPECT_EQ(reg["accepts_incoming"], true);
}

TEST_F(ControllerStartup, RegistrationAdoptsTheServiceIdAndTokenAndAnEmptyIdKeepsTheCurrentOne) {
  auto c = rig.start("123456782");
  EXPECT_EQ(c->identity().vxId(), "123456782");
  EXPECT_EQ(rig.run(c->store()->loadVxId()), "123456782");
  EXPECT_EQ(rig.run(c->store()->loadDeviceToken()), "device-token-1");
  EXPECT_FALSE(c->identity().linked());

  // The answer is applied field by field: the empty id and token leave the earlier values alone,
  // while the third argument still turns linked() from false to true.
  rig.deliverRegistered("", "", true);
  EXPECT_EQ(c->identity().vxId(), "123456782");
  EXPECT_EQ(rig.run(c->store()->loadDeviceToken()), "device-token-1") << "an empty token is not saved";
  EXPECT_TRUE(c->identity().linked());
}

TEST_F(ControllerStartup, TrustRefusalFollowsTheRegisteredAnswerOnlyWhileAccountTrustIsOn) {
  struct Case {
    bool trustOn;
    bool trusted;
    std::string reason;
    std::optional<std::string> refusal;
  };
  // A refusal needs all three: trust on, an untrusted answer and a non-empty reason. Row order
  // matters because the rows share one controller: the first sets a refusal, and the second passes
  // only if a trusted answer clears it again.
  const Case cases[] = {
      {true, false, "totp_required", "totp_required"},
      {true, true, "totp_required", std::nullopt},
      {true, false, "", std::nullopt},
      {false, false, "totp_required", std::nullopt},
  };
  auto c = rig.start();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reason + (k.trustOn ? " trust on" : " trust off"));
    // The setting is updated before the answer is delivered, so the answer is judged under this
    // row's value. Id, token and linked flag are the same in each row, leaving only trust and
    // reason to vary.
    rig.run(c->updateSettings(c->settings().copyWith([&](AppSettings& s) { s.trustAccountDevices = k.trustOn; })));
    rig.deliverRegistered("123456782", "", false, k.trusted, k.reason);
    EXPECT_EQ(c->account().trustRefusal(), k.refusal);
  }
}

TEST_F(ControllerStartup, UnreachableServiceGivesAValidLocalIdThatIsKeptAcrossRestarts) {
  test::LogCapture logs;
  // The refusal has to be in place before init(), which starts the signaling attempt. init() still
  // finishes and ready() is still true; the local id may arrive later, so the test settles until
  // it is there.
  rig.connector->refuseWith("connection refused");
  auto c = rig.make();
  rig.run(c->init());
  rig.settleUntil([&] { return !c->identity().vxId().empty(); });
  EXPECT_TRUE(c->ready());
  EXPECT_TRUE(VxIds::isValid(c->identity().vxId()));
  EXPECT_TRUE(logs.contains("signaling connect failed: "));
  std::string first = c->identity().vxId();

  // No registered answer is delivered in this test, so a second controller from the same rig can
  // match only if the local id outlived the first one.
  auto again = rig.make();
  rig.run(again->init());
  rig.settle();
  EXPECT_EQ(again->identity().vxId(), first);
}

TEST_F(ControllerStartup, LocalPeerNameCombinesAccountAndDeviceNames) {
  struct Case {
    std::string displayName;
    std::optional<std::string> account;
    std::string expected;
  };
  // An empty display name falls back to the device name, so the first row gives "Helpdesk (Ubuntu
  // 24.04 LTS)". "helpdesk laptop" already contains the account name when case is ignored, so the
  // account is not added again. In the third row the spaces around the account name are trimmed
  // before it is combined.
  const Case cases[] = {
      {"", "Helpdesk", "Helpdesk (Ubuntu 24.04 LTS)"},
      {"helpdesk laptop", "Helpdesk", "helpdesk laptop"},
      {"front desk", "  Helpdesk  ", "Helpdesk (front desk)"},
      {"front desk", std::nullopt, "front desk"},
      {"", std::nullopt, "Ubuntu 24.04 LTS"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expected);
    // Each row gets its own rig, so a sign-in from one row cannot leak into the rows without an
    // account. Only the scheduler is shared.
    ControllerTestRig r{*sched};
    auto c = r.start();
    rig.settle();
    r.run(c->updateSettings(c->settings().copyWith([&](AppSettings& s) { s.displayName = k.displayName; })));
    if (k.account) r.signIn(*k.account);
    EXPECT_EQ(c->account().localPeerName(), k.expected);
  }
}

TEST_F(ControllerStartup, DeepLinkReceivedBeforeTheShellStaysPendingUntilConsumed) {
  // The initial link must be set before start(), because it stands for the link the application
  // was launched with.
  rig.links->initial = "vexel://123456782?pw=abc";
  auto c = rig.start("222222226");
  ASSERT_TRUE(c->pendingLink());
  EXPECT_EQ(c->pendingLink()->identifier, "123456782");
  EXPECT_EQ(c->pendingLink()->password, "abc");
  // Only one link is pending at a time: a newer one replaces a link that has not been consumed
  // yet.
  rig.links->emitLink("vexel://111111118");
  EXPECT_EQ(c->pendingLink()->identifier, "111111118");
  c->clearPendingLink();
  EXPECT_FALSE(c->pendingLink());
}

TEST_F(ControllerStartup, DisposeTwiceStopsTimersSessionsAndSignalingOnce) {
  auto c = rig.start();
  auto engine = rig.run(c->sessions().connectTo("111 111 118", "pw"));
  // Observing starts after the session is connected, so the count covers only what happens from
  // dispose() on. It must stay 0, which means that dispose() itself does not notify either.
  int notified = 0;
  auto sub = c->observe([&] { ++notified; });
  c->dispose();
  EXPECT_TRUE(c->disposed());
  EXPECT_TRUE(engine->disposed());
  EXPECT_TRUE(c->sessions().clientSessions().empty());
  c->dispose();
  // Virtual time moves on after the second dispose(), so a timer left running would get its chance
  // to fire and notify.
  rig.advance(std::chrono::seconds(5));
  EXPECT_EQ(notified, 0) << "the sweep timer no longer runs";
  EXPECT_FALSE(rig.links->hasListeners());
}

TEST_F(ControllerStartup, SignalingStatusIsTrackedAndConnectingSubscribesContactPresence) {
  auto c = rig.make();
  rig.run(c->init());
  Contact peer;
  peer.vxId = "111111118";
  peer.name = "Peer";
  // The contact is saved before the registered answer is pushed, so its id is already known when
  // the connection triggers the presence subscription.
  rig.run(c->account().saveContact(peer));
  rig.settleUntil([&] { return !rig.connector->channels().empty(); });
  rig.connector->last().pushText(
      SignalingMessage(RegisteredMessage{"123456782", "t", std::nullopt, IceConfig{}, false, false, ""}).encode());
  rig.settleUntil([&] { return c->identity().signalingStatus() == SignalingStatus::connected; });
  EXPECT_EQ(c->identity().signalingStatus(), SignalingStatus::connected);
  auto subs = rig.sent("presence_sub");
  ASSERT_FALSE(subs.empty());
  // back() looks at the latest subscription, as earlier ones may have been sent too.
  EXPECT_EQ(subs.back()["ids"], Json::array({"111111118"}));

  PresenceMessage presence;
  presence.items.push_back(PresenceItem{"111111118", true, std::nullopt});
  rig.deliver(presence);
  EXPECT_TRUE(c->account().contacts().at(0).online);
}

TEST_F(ControllerStartup, ClipboardAndLifecycleReachTheirFacilities) {
  auto c = rig.start();
  rig.run(c->copyToClipboard("123 456 782"));
  ASSERT_EQ(rig.clipboard->writes.size(), 1u);
  EXPECT_EQ(rig.clipboard->writes[0], "123 456 782");
  c->didChangeAppLifecycleState(AppLifecycleState::paused);
  EXPECT_EQ(c->lifecycleState(), AppLifecycleState::paused);
}

}  // namespace
}  // namespace vx
