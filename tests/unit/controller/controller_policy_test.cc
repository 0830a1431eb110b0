// SPDX-License-Identifier: GPL-3.0-or-later
// The access policy for incoming requests: refusals by settings, lists,
// lock-out and load; starting without asking; accepting, declining and
// expiry; the session password; the compact host window.
#include <gtest/gtest.h>

#include "app/services/crypto/crypto_service.h"
#include "app/state/lockout_table.h"
#include "base/base64.h"
#include "protocol/vx_ids.h"
#include "tests/support/controller_test_rig.h"
#include "tests/support/log_capture.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::ControllerTestRig;

// Runs one controller on virtual time. A test builds a request with the rig, sends it through ask
// or refusal, then checks the answer against the failure counts, the pending requests and the
// connection log. The clock moves by rig.advance, so lock-outs of minutes or an hour can be
// compared exactly and without waiting.
class ControllerPolicy : public ::testing::Test {
 protected:
  void SetUp() override { c = rig.start(); }

  // Edits a copy of the current settings, so what an earlier call set stays in force until a later
  // edit changes it. A test that needs defaults has to assign a fresh AppSettings inside its edit.
  void setSettings(const std::function<void(AppSettings&)>& edit) {
    rig.run(c->updateSettings(c->settings().copyWith(edit)));
  }
  // Delivers a request and returns the answer sent for it, if any.
  std::optional<Json> ask(const IncomingMessage& m) {
    // Answers are found by the request's own id, so those to other requests don't mix in. Without
    // an answer the result is nullopt, which in these tests means that the request waits for the
    // user.
    rig.deliver(m);
    auto answers = rig.answersFor(m.req);
    if (answers.empty()) return std::nullopt;
    return answers.back();
  }
  std::string refusal(const IncomingMessage& m) {
    auto a = ask(m);
    if (!a) return "<none>";
    if (a->value("accepted", false)) return "<accepted>";
    return a->value("reason", "");
  }
  // The host's latest engine connects (as if the client's channels opened).
  void connectLatestHost() {
    // Works on the newest connection, so with several sessions it has to be called after each
    // accepted request and before the next one. The channels are announced before the state turns
    // to connected, and settle then lets the controller react to both.
    auto& pc = rig.stack->pc();
    pc.announce("control");
    pc.announce("files");
    pc.announce("stats");
    pc.setState(webrtc::PeerConnectionState::connected);
    rig.settle();
  }
  std::string lastLog(const std::string& event) {
    auto log = rig.connectionLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->event == event) return it->detail;
    }
    return "<none>";
  }

  // The order matters: the rig is built from the scheduler, so the scheduler has to come first.
  // Members are destroyed in reverse, so c lets go of the controller before the rig goes, and the
  // scheduler goes last.
  ScopedVirtualScheduler sched;
  ControllerTestRig rig{*sched};
  std::shared_ptr<AppController> c;
};

// The request comes from a trusted contact and carries a wrong password, so it has both a reason
// to pass and a reason to fail. Getting the settings' reason instead shows that neither trust nor
// proof was reached.
TEST_F(ControllerPolicy, RefusalsBySettingsAndListsComeBeforeTheProofAndEvenBeforeTrust) {
  Contact trusted;
  trusted.vxId = ControllerTestRig::kPeerId;
  trusted.name = "trusted peer";
  trusted.trusted = true;
  rig.run(c->account().saveContact(trusted));
  struct Case {
    std::string name;
    std::function<void(AppSettings&)> edit;
    std::string reason;
  };
  const Case cases[] = {
      {"incoming off", [](AppSettings& s) { s.acceptsIncoming = false; }, "incoming_disabled"},
      {"block list", [](AppSettings& s) { s.blockList = {ControllerTestRig::kPeerId}; }, "blocked"},
      {"allow list without the requester", [](AppSettings& s) { s.allowList = {ControllerTestRig::kOtherPeerId}; },
       "blocked"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    setSettings([&](AppSettings& s) {
      // Back to defaults first, otherwise the previous case's switch or list would still apply and
      // could supply the refusal.
      s = AppSettings{};
      k.edit(s);
    });
    EXPECT_EQ(refusal(rig.request("wrong", ControllerTestRig::kPeerId, {SessionRight::control}, "trusted")), k.reason);
    EXPECT_EQ(lastLog("refused"), k.reason);
    // A checked proof would have counted as a failure here, because the password is wrong.
    EXPECT_EQ(c->incoming().failedAttempts(), 0);
    EXPECT_TRUE(c->incoming().requests().empty());
  }
  // On the allow list the trusted contact gets through without asking.
  setSettings([](AppSettings& s) {
    s = AppSettings{}.copyWith([](AppSettings& x) { x.allowList = {ControllerTestRig::kPeerId}; });
  });
  // trustAccountDevices is left at its default here and the password is empty, so it is the saved
  // contact's own trusted mark that lets the request in.
  EXPECT_EQ(refusal(rig.request("", ControllerTestRig::kPeerId, {SessionRight::control}, "trusted")), "<accepted>");
}

TEST(LockoutTable, LengthsGrowWithConsecutiveFailures) {
  // Four failures cost nothing, the fifth starts at one minute, and from the eighth on the length
  // stays at an hour, however high the count goes.
  const std::pair<std::int64_t, std::optional<std::chrono::minutes>> cases[] = {
      {0, std::nullopt}, {4, std::nullopt}, {5, 1min}, {6, 5min}, {7, 15min}, {8, 60min}, {20, 60min}};
  for (const auto& [failures, length] : cases) EXPECT_EQ(LockoutTable::lengthFor(failures), length) << failures;
}

// Three other devices, for guesses spread over several IDs.
std::string strangerId(int i) {
  // Eight equal digits plus their check digit: 0 gives fours, 1 fives, 2 sixes. An index above 5
  // would leave the digits, as '4' + 6 is no longer one.
  const std::string eight(8, static_cast<char>('4' + i));
  return eight + std::to_string(VxIds::checkDigit(eight));
}

// Time until the current notice runs out, or zero when there is none. It is an exact difference in
// microseconds, so it equals a full step only if read before the clock is advanced.
std::chrono::microseconds lockLeft(const AppController& c) {
  auto notice = c.incoming().lockNotice();
  return notice ? std::chrono::microseconds(notice->until.micros() - DateTime::now().micros())
                : std::chrono::microseconds(0);
}

// Follows one device up the steps: failures 1 to 4 are free, the 5th locks for 1 minute, the 6th
// for 5. After the restart the stored count of 6 goes on through three strangers to 9, which is
// the one-hour step.
TEST_F(ControllerPolicy, FifthWrongPasswordLocksOutThatDeviceEvenWithTheRightPasswordAndTheCountSurvivesARestart) {
  test::LogCapture logs;
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(refusal(rig.request("wrong")), "bad_password");
  EXPECT_EQ(c->incoming().failedAttempts(), 4);
  EXPECT_FALSE(c->incoming().lockNotice());
  EXPECT_EQ(refusal(rig.request("wrong")), "bad_password");
  auto notice = c->incoming().lockNotice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->requesterId, ControllerTestRig::kPeerId);
  EXPECT_EQ(notice->requesterName, "front desk");
  EXPECT_FALSE(notice->everybody) << "one device's guesses lock out that device only";
  EXPECT_EQ(notice->failures, 5);
  EXPECT_EQ(lockLeft(*c), 1min);
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword())), "locked_out");
  // The two sides see different words: the client is told "locked_out", while the host's own log
  // says "locked_after_failures".
  EXPECT_EQ(lastLog("refused"), "locked_after_failures");
  EXPECT_EQ(c->incoming().failedAttempts(), 5) << "a refusal during the lock-out is not a new failure";
  rig.advance(15s);
  auto locked = ask(rig.request("wrong"));
  ASSERT_TRUE(locked);
  // 60 seconds less the 15 that have passed. The wrong password sent during the lock neither
  // lengthens it nor adds to the count.
  EXPECT_EQ(locked->value("retry_after", 0), 45) << "the time left, for the client to show";
  EXPECT_EQ(c->incoming().failedAttempts(), 5);

  // 15 s and 46 s make 61 s, just past the one-minute lock. The count is still 5, so the next
  // wrong password is the 6th and goes straight to five minutes.
  rig.advance(46s);
  EXPECT_FALSE(c->incoming().lockNotice()) << "the notice goes with the lock-out";
  EXPECT_EQ(refusal(rig.request("wrong")), "bad_password");
  EXPECT_EQ(lockLeft(*c), 5min);
  EXPECT_EQ(rig.run(c->store()->failedAttempts()), 6);
  EXPECT_EQ(c->telemetry()->counters().at("incoming_bad_password"), 6);

  // Restarted: the global count is back, the lock-out is not; once three
  // devices have failed, everybody is locked out at the count's step.
  auto restarted = rig.start();
  // Until this assignment c still refers to the earlier controller; the checks below have to go
  // through the new one.
  c = restarted;
  EXPECT_EQ(c->incoming().failedAttempts(), 6);
  EXPECT_FALSE(c->incoming().lockNotice());
  // These are failures 7, 8 and 9. The first two already lie beyond the five-failure step, yet the
  // next stranger still gets "bad_password", because fewer than three devices have failed since
  // the restart.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(refusal(rig.request("wrong", strangerId(i))), "bad_password");
  notice = c->incoming().lockNotice();
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->everybody);
  EXPECT_EQ(notice->requesterId, strangerId(2));
  EXPECT_EQ(lockLeft(*c), 60min) << "the 9th failure";
  EXPECT_FALSE(logs.contains(c->incoming().sessionPassword())) << "the session password is never logged";
}

// Two conditions are needed to lock out everybody: a high enough global count and failures from
// three devices. The test meets the first alone, twice, and then both.
TEST_F(ControllerPolicy, OnlyFailuresOfSeveralDevicesLockOutEverybodyAndNeverTheAccountsVouchedDevices) {
  rig.route("GET", "/devices",
            test::FakeHttpTransport::json(
                200, Json{{"items", Json::array({Json{{"vx_id", "111 111 118"}, {"trusted", true}}})}}));
  setSettings([](AppSettings& s) { s.trustAccountDevices = true; });
  rig.signIn();
  // One stranger's guesses: only the stranger is refused.
  for (int i = 0; i < 5; ++i) refusal(rig.request("wrong", strangerId(0)));
  EXPECT_EQ(c->incoming().failedAttempts(), 5);
  EXPECT_FALSE(c->incoming().lockNotice()->everybody);
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword(), strangerId(0))), "locked_out");
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword(), ControllerTestRig::kOtherPeerId)), "<none>")
      << "a supporter with the password is put before the user";
  rig.run(c->incoming().refuseIncoming(c->incoming().requests().front()));
  // The password proved, the global count starts again. A second device
  // fails as often: still not everybody.
  for (int i = 0; i < 5; ++i) refusal(rig.request("wrong", strangerId(1)));
  EXPECT_EQ(c->incoming().failedAttempts(), 5);
  // The count has reached 5 again, but the lock from it falls on the second stranger alone.
  // lockedUntil speaks for the lock on everybody and so stays empty.
  EXPECT_FALSE(c->incoming().lockedUntil());
  // A third: everybody is refused, but the account's vouched device.
  refusal(rig.request("wrong", strangerId(2)));
  // The first stranger failed before the count was reset and still counts as one of the three
  // devices. The reset clears the number of failures, not the record of who failed. With 5 + 1
  // failures the step is five minutes.
  ASSERT_TRUE(c->incoming().lockedUntil());
  EXPECT_TRUE(c->incoming().lockNotice()->everybody);
  EXPECT_EQ(lockLeft(*c), 5min) << "the 6th failure counted for everybody";
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword(), "333333334")), "locked_out");
  EXPECT_EQ(lastLog("refused"), "locked_after_failures");
  // Passes while the lock on everybody is running and without a password, since the account lists
  // this device as trusted and trustAccountDevices is on.
  EXPECT_EQ(refusal(rig.request("", ControllerTestRig::kPeerId, {SessionRight::control}, "trusted")), "<accepted>");
}

// The proof alone resets the count, before the user has decided about the request. The stored
// value is cleared too, otherwise a restart would bring the four failures back.
TEST_F(ControllerPolicy, CorrectProofAfterFourFailuresResetsTheCount) {
  for (int i = 0; i < 4; ++i) refusal(rig.request("wrong"));
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword())), "<none>") << "put before the user";
  EXPECT_EQ(c->incoming().failedAttempts(), 0);
  EXPECT_EQ(rig.run(c->store()->failedAttempts()), 0);
}

TEST_F(ControllerPolicy, WhatStartsWithoutAsking) {
  rig.run(c->setPermanentPassword(std::string("unattended-pass")));
  struct Case {
    std::string name;
    std::function<void(AppSettings&)> edit;
    std::string password;
    std::string kind;
    bool withoutAsking;
  };
  const Case cases[] = {
      {"session password", [](AppSettings&) {}, "<session>", "session", false},
      {"session password, auto-accept on", [](AppSettings& s) { s.autoAcceptSessionPassword = true; }, "<session>",
       "session", true},
      {"permanent password", [](AppSettings&) {}, "unattended-pass", "session", true},
      {"trusted, account trust off, unknown device", [](AppSettings&) {}, "", "trusted", false},
      // Signed out but linked: the service only delivers trusted requests
      // from devices of the same account.
      {"trusted, account trust on, not linked", [](AppSettings& s) { s.trustAccountDevices = true; }, "", "trusted",
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    setSettings([&](AppSettings& s) {
      // Going back to defaults would also drop the mark that a permanent password is set, so it is
      // put back before the case's own edit.
      s = AppSettings{}.copyWith([](AppSettings& x) { x.permanentPasswordSet = true; });
      k.edit(s);
    });
    // The session password is read anew for each case, since accepting a request can replace it.
    auto m = rig.request(k.password == "<session>" ? c->incoming().sessionPassword() : k.password,
                         ControllerTestRig::kPeerId, {SessionRight::control, SessionRight::record}, k.kind);
    auto answer = ask(m);
    if (k.withoutAsking) {
      ASSERT_TRUE(answer);
      EXPECT_TRUE((*answer)["accepted"].get<bool>());
      EXPECT_EQ((*answer)["rights"], Json::array({"control"})) << "record is never granted without asking";
      EXPECT_EQ(lastLog("auto_accepted"), k.kind);
      EXPECT_TRUE(c->incoming().requests().empty());
    } else {
      EXPECT_FALSE(answer);
      ASSERT_EQ(c->incoming().requests().size(), 1u);
      EXPECT_EQ(lastLog("request"), "front desk");
      rig.run(c->incoming().refuseIncoming(c->incoming().requests().front()));
    }
    // Ends what this case started, so that the next one meets a host without sessions.
    for (auto e : c->sessions().hostSessions()) c->sessions().removeSession(e);
  }
}

TEST_F(ControllerPolicy, TrustedRequestsStartWithoutAskingOnlyFromTheAccountsTrustedDevices) {
  const std::string untrusted = "123456782";
  // The route is in place before signIn, so the device list can be answered when it is asked for.
  // The IDs are listed with spaces and looked up without them, so both forms have to match.
  rig.route("GET", "/devices",
            test::FakeHttpTransport::json(
                200, Json{{"items", Json::array({Json{{"vx_id", "111 111 118"}, {"trusted", true}},
                                                 Json{{"vx_id", "123 456 782"}, {"trusted", false}}})}}));
  setSettings([](AppSettings& s) { s.trustAccountDevices = true; });
  rig.signIn();
  EXPECT_TRUE(c->account().canControlWithoutPassword("111111118"));
  EXPECT_FALSE(c->account().canControlWithoutPassword("222222226"));

  EXPECT_EQ(refusal(rig.request("", ControllerTestRig::kPeerId, {SessionRight::control}, "trusted")), "<accepted>");
  EXPECT_EQ(refusal(rig.request("", ControllerTestRig::kOtherPeerId, {SessionRight::control}, "trusted")), "<none>");
  EXPECT_EQ(c->incoming().requests().size(), 1u) << "a device outside the account is asked about";
  EXPECT_EQ(refusal(rig.request("", untrusted, {SessionRight::control}, "trusted")), "<none>");
  EXPECT_EQ(c->incoming().requests().size(), 2u) << "a device of the account without the trusted mark is asked about";
}

TEST_F(ControllerPolicy, ALinkedButSignedOutHostStartsATrustedRequestOnlyWhenTheServiceVouchedForIt) {
  setSettings([](AppSettings& s) { s.trustAccountDevices = true; });
  rig.deliverRegistered(ControllerTestRig::kLocalId, "", true);
  auto plain = rig.request("", ControllerTestRig::kPeerId, {SessionRight::control}, "trusted");
  EXPECT_EQ(refusal(plain), "<none>") << "put before the user";
  // Same device, same kind and the same empty password as the plain request; the vouched mark is
  // the one difference that turns asking into accepting.
  auto vouched = rig.request("", ControllerTestRig::kPeerId, {SessionRight::control}, "trusted");
  vouched.vouched = true;
  EXPECT_EQ(refusal(vouched), "<accepted>");
  // Not linked: nobody's word makes the service's voucher count.
  for (auto e : c->sessions().hostSessions()) c->sessions().removeSession(e);
  rig.deliverRegistered(ControllerTestRig::kLocalId, "", false);
  auto unlinked = rig.request("", ControllerTestRig::kOtherPeerId, {SessionRight::control}, "trusted");
  unlinked.vouched = true;
  EXPECT_EQ(refusal(unlinked), "<none>");
}

// One failure an hour never adds up: by the time the next arrives, the last no longer counts.
// Without this forgetting, the fifth hour would already bring a lock-out.
TEST_F(ControllerPolicy, AStrayWrongPasswordNowAndThenNeverLocksTheHostOut) {
  for (int hour = 0; hour < 12; ++hour) {
    EXPECT_EQ(refusal(rig.request("wrong")), "bad_password") << hour;
    EXPECT_EQ(c->incoming().failedAttempts(), 1) << "the earlier failure was forgotten";
    rig.advance(1h);
  }
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword())), "<none>") << "put before the user, not locked out";
  // A burst still climbs the table.
  for (int i = 0; i < 5; ++i) refusal(rig.request("wrong"));
  EXPECT_EQ(lastLog("refused"), "bad_password");
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword())), "locked_out");
  EXPECT_EQ(lastLog("refused"), "locked_after_failures");
}

// Shows that the two counts are separate. The guesser stands at 4 when another device's proof sets
// the global count to 0; its next failure is its own 5th but only the 1st for everybody.
TEST_F(ControllerPolicy, FailuresCountForTheRequestingDeviceAsWellAsForEverybody) {
  const std::string guesser = ControllerTestRig::kOtherPeerId;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(refusal(rig.request("wrong", guesser)), "bad_password");
  // Somebody else proves the password: the global count starts again, the
  // guesser's own does not.
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword())), "<none>");
  EXPECT_EQ(c->incoming().failedAttempts(), 0);
  EXPECT_EQ(refusal(rig.request("wrong", guesser)), "bad_password");
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword(), guesser)), "locked_out");
  EXPECT_EQ(lastLog("refused"), "locked_after_failures") << "the guesser's fifth failure locked it out";
  EXPECT_FALSE(c->incoming().lockedUntil() && c->incoming().lockedUntil()->micros() > DateTime::now().micros())
      << "nobody else is";
  rig.run(c->incoming().refuseIncoming(c->incoming().requests().front()));
  EXPECT_EQ(refusal(rig.request(c->incoming().sessionPassword())), "<none>") << "others are still asked about";
}

// A trusted request carries no password, so being shown to the user proves nothing. If it did
// reset the count, a guesser could slip one in after every four tries; here the next wrong
// password is still the fifth.
TEST_F(ControllerPolicy, ATrustedRequestPutBeforeTheUserDoesNotClearTheFailures) {
  for (int i = 0; i < 4; ++i) refusal(rig.request("wrong"));
  EXPECT_EQ(refusal(rig.request("", ControllerTestRig::kPeerId, {SessionRight::control}, "trusted")), "<none>");
  EXPECT_EQ(c->incoming().failedAttempts(), 4);
  rig.run(c->incoming().refuseIncoming(c->incoming().requests().front()));
  EXPECT_EQ(refusal(rig.request("wrong")), "bad_password");
  EXPECT_TRUE(c->incoming().lockNotice());
}

TEST_F(ControllerPolicy, ARequestThatCannotBeKeyedIsRefusedAndLeavesNoEngineBehind) {
  struct Case {
    std::string name;
    std::function<void(IncomingMessage&)> spoil;
  };
  const Case cases[] = {
      {"15-byte nonce", [](IncomingMessage& m) { m.auth.nonce = base64::encode(Bytes(15, 7)); }},
      {"17-byte nonce", [](IncomingMessage& m) { m.auth.nonce = base64::encode(Bytes(17, 7)); }},
      {"nonce not Base64", [](IncomingMessage& m) { m.auth.nonce = "%%%%"; }},
      {"short public key", [](IncomingMessage& m) { m.from.pubkey = base64::encode(Bytes(31, 1)); }},
  };
  // With auto-accept on and the right session password, these requests would start at once, so the
  // refusal comes from the spoiled field.
  setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = true; });
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    IncomingMessage m = rig.request(c->incoming().sessionPassword());
    k.spoil(m);
    EXPECT_EQ(refusal(m), "bad_request");
    EXPECT_TRUE(c->sessions().hostSessions().empty());
    EXPECT_TRUE(c->incoming().requests().empty());
    // Accepted from the dialog: refused as well, nothing added.
    auto accepting = c->incoming().acceptIncoming(m, {SessionRight::control});
    rig.settle();
    // Checked before the result is taken, so an accept that never finishes fails here.
    ASSERT_TRUE(accepting.done());
    EXPECT_THROW(rig.run(std::move(accepting)), ErrorMessage);
    EXPECT_TRUE(c->sessions().hostSessions().empty());
  }
}

// The user picks the rights, and the answer carries that choice. Accepting also replaces the
// session password, so a password given out once admits one visitor.
TEST_F(ControllerPolicy, AcceptedRequestGetsTheChosenRightsAndRenewsTheSessionPassword) {
  test::LogCapture logs;
  std::string before = c->incoming().sessionPassword();
  auto m = rig.request(before);
  ask(m);
  ASSERT_EQ(c->incoming().requests().size(), 1u);
  auto engine = rig.run(c->incoming().acceptIncoming(c->incoming().requests().front().message, {SessionRight::files}));
  EXPECT_TRUE(c->incoming().requests().empty());
  auto answers = rig.answersFor(m.req);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["rights"], Json::array({"files"}));
  EXPECT_NE(c->incoming().sessionPassword(), before);
  EXPECT_EQ(lastLog("accepted"), "files");
  EXPECT_EQ(c->telemetry()->counters().at("session_hosted"), 1);
  EXPECT_EQ(c->sessions().hostSessions().size(), 1u);
  // The old password admits nobody any more.
  EXPECT_EQ(refusal(rig.request(before, ControllerTestRig::kOtherPeerId)), "bad_password");
  EXPECT_FALSE(logs.contains(before));
}

TEST_F(ControllerPolicy, SecondVisitorWhileSomeoneControlsMayOnlyWatchAndHear) {
  setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = true; });
  ask(rig.request(c->incoming().sessionPassword(), ControllerTestRig::kPeerId, {SessionRight::control}));
  // The first visitor has to be connected before hasController is checked and the second request
  // arrives.
  connectLatestHost();
  ASSERT_TRUE(c->incoming().hasController());
  auto second = rig.request(c->incoming().sessionPassword(), ControllerTestRig::kOtherPeerId,
                            {SessionRight::control, SessionRight::files, SessionRight::audio});
  auto answer = ask(second);
  ASSERT_TRUE(answer);
  // Control and files are struck out because somebody already controls; audio remains. The direct
  // call below shows that record is dropped as well.
  EXPECT_EQ((*answer)["rights"], Json::array({"audio"}));
  EXPECT_EQ(IncomingPolicy::observerRights({SessionRight::control, SessionRight::audio, SessionRight::record}),
            std::vector<SessionRight>{SessionRight::audio});
}

// The older session ends instead of running beside the new one, so a device that reconnects takes
// up one place, not two.
TEST_F(ControllerPolicy, NewRequestFromTheSameDeviceEndsItsOlderSession) {
  setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = true; });
  ask(rig.request(c->incoming().sessionPassword()));
  connectLatestHost();
  auto old = c->sessions().hostSessions().at(0);
  ask(rig.request(c->incoming().sessionPassword()));
  EXPECT_EQ(old->phase(), SessionPhase::ended);
  EXPECT_EQ(old->reason(), "ended_by_host");
  ASSERT_EQ(c->sessions().hostSessions().size(), 1u);
  EXPECT_NE(c->sessions().hostSessions().at(0), old);
}

// Load is checked before the proof: the wrong password is answered with "busy" and does not count
// as a failure.
TEST_F(ControllerPolicy, FourthRequestIsBusyBeforeItsPasswordIsChecked) {
  setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = true; });
  // Three different devices are needed, because a second request from the same one would replace
  // its session and the number would not grow.
  for (const char* peer : {"111111118", "222222226", "333333334"}) {
    ask(rig.request(c->incoming().sessionPassword(), peer));
    connectLatestHost();
  }
  ASSERT_EQ(c->sessions().liveHostSessions().size(), 3u);
  EXPECT_EQ(refusal(rig.request("wrong", "444444442")), "busy");
  EXPECT_EQ(lastLog("refused"), "busy");
  EXPECT_EQ(c->incoming().failedAttempts(), 0);
}

TEST_F(ControllerPolicy, DeclinedAndUnansweredRequests) {
  auto declined = rig.request(c->incoming().sessionPassword());
  ask(declined);
  rig.run(c->incoming().refuseIncoming(c->incoming().requests().front()));
  EXPECT_EQ(rig.answersFor(declined.req).at(0)["reason"], "declined");
  EXPECT_EQ(lastLog("declined"), "");
  EXPECT_TRUE(c->incoming().requests().empty());

  auto unanswered = rig.request(c->incoming().sessionPassword());
  // Three one-second sweeps take the countdown from 3 to 0. After two of them the request is still
  // pending and unanswered; the third removes it and sends "timeout".
  unanswered.expiresIn = 3;
  ask(unanswered);
  int notified = 0;
  auto sub = c->observe([&] { ++notified; });
  rig.advance(1s);
  rig.advance(1s);
  EXPECT_EQ(c->incoming().requests().size(), 1u);
  EXPECT_GE(notified, 2) << "the countdown is redrawn every second";
  EXPECT_TRUE(rig.answersFor(unanswered.req).empty());
  rig.advance(1s);  // the countdown reaches 0 at this sweep
  EXPECT_TRUE(c->incoming().requests().empty());
  ASSERT_EQ(rig.answersFor(unanswered.req).size(), 1u);
  EXPECT_EQ(rig.answersFor(unanswered.req).at(0)["reason"], "timeout");
  EXPECT_EQ(lastLog("expired"), "");
}

TEST_F(ControllerPolicy, RequestBringsTheWindowForwardAndKeepsItOnTopForTwoSeconds) {
  ask(rig.request(c->incoming().sessionPassword()));
  EXPECT_TRUE(rig.window->visible);
  EXPECT_TRUE(rig.window->focused);
  EXPECT_TRUE(rig.window->alwaysOnTop);
  // Only the on-top state is checked to end; it would otherwise keep covering the user's other
  // windows.
  rig.advance(2s);
  EXPECT_FALSE(rig.window->alwaysOnTop);
}

// The window is compact while a session is hosted, no request is pending, the user has not
// expanded it and miniWhenHosted is on. Each part below breaks one of these conditions.
TEST_F(ControllerPolicy, CompactHostWindowFollowsHostingRequestsAndTheUsersExpansion) {
  setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = true; });
  ask(rig.request(c->incoming().sessionPassword()));
  connectLatestHost();
  EXPECT_TRUE(c->incoming().hostWindow().active()) << "the first hosted session shrinks the window";

  // With auto-accept off, the second device's request has to wait for the user, who needs the full
  // window to answer it. The hosted session goes on, so declining makes the window compact again.
  setSettings([](AppSettings& s) { s.autoAcceptSessionPassword = false; });
  ask(rig.request(c->incoming().sessionPassword(), ControllerTestRig::kOtherPeerId));
  EXPECT_FALSE(c->incoming().hostWindow().active()) << "a pending request brings the full window back";
  rig.run(c->incoming().refuseIncoming(c->incoming().requests().front()));
  EXPECT_TRUE(c->incoming().hostWindow().active());

  rig.run(c->incoming().expandHostWindow());
  EXPECT_FALSE(c->incoming().hostWindow().active());
  EXPECT_TRUE(c->incoming().hostWindowExpanded());
  auto engine = c->sessions().hostSessions().at(0);
  // The declined request added no session, so this is the last one and hosting stops here, which
  // clears the user's expansion.
  rig.run(engine->end("ended_by_host"));
  EXPECT_FALSE(c->incoming().hostWindowExpanded()) << "the expansion lasts until hosting stops";

  setSettings([](AppSettings& s) {
    s.miniWhenHosted = false;
    s.autoAcceptSessionPassword = true;
  });
  // A new session is hosted with nothing pending and no expansion left over, so miniWhenHosted
  // alone keeps the full window.
  ask(rig.request(c->incoming().sessionPassword(), ControllerTestRig::kOtherPeerId));
  connectLatestHost();
  EXPECT_FALSE(c->incoming().hostWindow().active());
}

}  // namespace
}  // namespace vx
