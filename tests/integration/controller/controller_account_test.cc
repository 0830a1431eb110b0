// SPDX-License-Identifier: GPL-3.0-or-later
// Devices signed in to the real account service: synchronisation with a
// deletion made while the service was down, presence of contacts, and
// account trust for "trusted" requests.
#include <glib.h>
#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include <cstring>
#include <ctime>

#include "protocol/vx_ids.h"
#include "tests/integration/controller/controller_fixture.h"

namespace vx::test {
namespace {

// The RFC 6238 code (HMAC-SHA-1, 30 s, 6 digits) of a Base32 secret at a
// given time, as an authenticator app computes it.
std::string totpCode(const std::string& secretBase32, std::int64_t unixSeconds) {
  std::vector<unsigned char> key;
  // bits counts how many low bits of value have not yet gone into the key. A Base32 character adds
  // 5 and a finished byte takes 8, so a remainder too short for a byte at the end of the secret is
  // dropped.
  int bits = 0, value = 0;
  for (char ch : secretBase32) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    const char* at = std::strchr(alphabet, g_ascii_toupper(ch));
    // Characters outside the alphabet, such as '=' padding or spaces, are skipped. strchr also
    // matches the terminating zero of the alphabet, so a '\0' needs its own test or it would count
    // as digit 32.
    if (!at || ch == '\0') continue;
    value = (value << 5) | static_cast<int>(at - alphabet);
    bits += 5;
    // For "MZ" the digits are 12 and 25, so value is 12 * 32 + 25 = 409 with 10 bits; 409 >> 2
    // gives the byte 102 and 2 bits stay for the next round.
    if (bits >= 8) {
      key.push_back(static_cast<unsigned char>((value >> (bits - 8)) & 0xff));
      bits -= 8;
    }
  }
  std::uint64_t step = static_cast<std::uint64_t>(unixSeconds / 30);
  unsigned char msg[8];
  // The counter is hashed as 8 bytes, most significant first, so the loop fills the array from its
  // end while shifting the step down.
  for (int i = 7; i >= 0; --i, step >>= 8) msg[i] = static_cast<unsigned char>(step & 0xff);
  unsigned char mac[20];
  unsigned int len = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), msg, sizeof msg, mac, &len);
  // The low four bits of the last byte choose where the four code bytes start. The offset is at
  // most 15, so the last index read is 18, inside the 20-byte MAC.
  int offset = mac[19] & 0x0f;
  // Masking the first byte with 0x7f leaves a 31-bit number.
  std::uint32_t bin = ((mac[offset] & 0x7f) << 24) | (mac[offset + 1] << 16) | (mac[offset + 2] << 8) | mac[offset + 3];
  std::string code = std::to_string(bin % 1000000);
  // Leading zeros belong to the code: a remainder of 4217 becomes "004217". The remainder has at
  // most six digits, so the padding count cannot go below zero.
  return std::string(6 - code.size(), '0') + code;
}

Contact contactFor(const std::string& vxId, const std::string& name) {
  Contact c;
  c.vxId = vxId;
  c.name = name;
  return c;
}

TEST_F(ControllerServerTest, DeletionMadeWhileTheServiceIsDownIsSentAtTheNextSynchronisation) {
  Device a("alpha", server), b("bravo", server);
  auto signedUp = await(a->account().registerAccount("ann@example.org", "correct horse battery"));
  ASSERT_TRUE(signedUp.user);
  ASSERT_TRUE(a->account().isLoggedIn());
  await(a->account().saveContact(contactFor(b->identity().vxId(), "Bravo desk")));
  await(a->account().saveContact(contactFor("111111118", "Front office")));
  ASSERT_EQ(a->account().contacts().size(), 2u);
  ASSERT_EQ(await(a->api()->contacts()).size(), 2u) << "both reached the service";
  // A copy, so the contact passed to deleteContact does not depend on the list that the deletion
  // shrinks. The name check confirms that the first entry is the intended one.
  Contact bravo = a->account().contacts()[0];
  ASSERT_EQ(bravo.name, "Bravo desk");

  // The service must be down before the deletion, so that the deletion can only be recorded
  // locally and has to wait in deletedContacts().
  server.stop();
  await(a->account().deleteContact(bravo));
  EXPECT_TRUE(logs.contains("contact deletion postponed: "));
  ASSERT_EQ(a->account().deletedContacts().size(), 1u);
  EXPECT_EQ(a->account().contacts().size(), 1u) << "removed locally at once";

  // The restart keeps the port and the database, so the running device's addresses stay valid and
  // the account still exists.
  restartServer();
  await(a->account().syncAccountData(), 15s);
  EXPECT_FALSE(logs.contains("account sync failed"));
  ASSERT_EQ(a->account().contacts().size(), 1u) << "the service's copy does not come back";
  EXPECT_EQ(a->account().contacts()[0].name, "Front office");
  EXPECT_TRUE(a->account().deletedContacts().empty());
  // Asks the service directly, because the local book alone would not show that the deletion
  // arrived there.
  auto remote = await(a->api()->contacts());
  ASSERT_EQ(remote.size(), 1u);
  EXPECT_EQ(remote[0].vxId, "111111118");

  // Another installation signing in to the account gets the same book.
  auto signedIn = await(b->account().login("ann@example.org", "correct horse battery"));
  ASSERT_TRUE(signedIn.user);
  ASSERT_EQ(b->account().contacts().size(), 1u);
  EXPECT_EQ(b->account().contacts()[0].vxId, "111111118");
}

TEST_F(ControllerServerTest, ContactPresenceFollowsTheOtherDevice) {
  Device a("alpha", server), b("bravo", server);
  // The service lets a device watch its account's contacts.
  ASSERT_TRUE(await(a->account().registerAccount("presence@example.org", "correct horse battery")).user);
  await(a->account().saveContact(contactFor(b->identity().vxId(), "Bravo desk")));
  ASSERT_TRUE(runLoopUntil([&] { return a->account().contacts()[0].online; })) << "online while registered";
  b.stop();
  ASSERT_TRUE(runLoopUntil([&] { return !a->account().contacts()[0].online; })) << "offline after it left";
  // start() builds a new controller over the same directory and secret store. The saved contact
  // coming online again shows that the device returned under the same identifier.
  b.start();
  ASSERT_TRUE(runLoopUntil([&] { return a->account().contacts()[0].online; })) << "online again";
}

TEST_F(ControllerServerTest, TrustedRequestStartsWithoutAskingOnlyFromAKnownDeviceOfTheAccount) {
  Device host("host", server), client("client", server), stranger("stranger", server);
  const std::string email = "it@example.org", password = "correct horse battery";
  ASSERT_TRUE(await(host->account().registerAccount(email, password)).user);
  auto setup = await(host->api()->totpSetup());
  const std::string secret = setup["secret"];
  await(host->api()->totpConfirm(totpCode(secret, std::time(nullptr))));
  await(host->updateSettings(host->settings().copyWith([](AppSettings& s) { s.trustAccountDevices = true; })));
  // The service confirms the trust with a fresh registration answer.
  EXPECT_TRUE(runLoopUntil([&] { return host->identity().linked() && !host->account().trustRefusal(); }))
      << host->account().trustRefusal().value_or("");

  // The client joins the account after the host's last synchronisation,
  // opted in to account trust so that the account marks it trusted.
  await(client->updateSettings(client->settings().copyWith([](AppSettings& s) { s.trustAccountDevices = true; })));
  // Uses the code of the next 30-second step, so login does not repeat the one spent on
  // totpConfirm. At 1000 s the confirmation uses step 33 and login, at 1030 s, step 34; this
  // relies on the service accepting a code one step ahead.
  ASSERT_TRUE(await(client->account().login(email, password, totpCode(secret, std::time(nullptr) + 30))).user);
  EXPECT_TRUE(client->account().canControlWithoutPassword(host->identity().vxId()));
  auto asked = await(client->sessions().connectTo(host->identity().vxId(), "", "trusted"));
  ASSERT_TRUE(runLoopUntil([&] { return host->incoming().requests().size() == 1; })) << "unknown to the host: asked";
  EXPECT_EQ(host->incoming().requests()[0].message.auth.kind, "trusted");
  // Refusing ends the first attempt and empties the request list, so the checks after the second
  // attempt concern that attempt alone.
  await(host->incoming().refuseIncoming(host->incoming().requests()[0]));
  ASSERT_TRUE(waitPhase(asked, SessionPhase::failed));

  // This synchronisation is what teaches the host about the client; the same "trusted" request
  // then starts without a question.
  await(host->account().syncAccountData());
  ASSERT_TRUE(host->account().trustedDevices().count(client->identity().vxId()));
  auto engine = await(client->sessions().connectTo(host->identity().vxId(), "", "trusted"));
  ASSERT_TRUE(runLoopUntil([&] { return host->sessions().hostSessions().size() == 1; }));
  EXPECT_TRUE(host->incoming().requests().empty());
  // The fake connections report connected only once they are joined, so this has to come before
  // the wait for the connected phase.
  ASSERT_TRUE(linkPeers(client, host));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  runLoopFor(100ms);
  // A single entry also shows that the first attempt, which was asked about, was not logged as
  // accepted automatically.
  ASSERT_EQ(host.log("auto_accepted").size(), 1u);
  EXPECT_EQ(host.log("auto_accepted")[0].detail, "trusted");

  // A device outside the account is stopped by the service itself.
  EXPECT_EQ(refusalOf(stranger, host, ""), "bad_password") << "a session request with an empty password";
  auto trusted = await(stranger->sessions().connectTo(host->identity().vxId(), "", "trusted"));
  // Waits for any final phase rather than for failed, so an unexpected ending shows up in the
  // error code check instead of as a timeout.
  ASSERT_TRUE(runLoopUntil([&] { return isFinal(trusted->phase()); }, 20s));
  EXPECT_EQ(trusted->errorCode(), "not_trusted");
}

TEST_F(ControllerServerTest, AHostLinkedByItsPeerHandsOverAOneTimeCodeNeverItsDeviceToken) {
  Device host("host", server), client("client", server);
  await(host->updateSettings(host->settings().copyWith([](AppSettings& s) {
    s.trustAccountDevices = true;
    s.autoAcceptSessionPassword = true;
  })));
  ASSERT_TRUE(await(client->account().registerAccount("linker@example.org", "correct horse battery")).user);
  // With autoAcceptSessionPassword set on the host, the right session password starts the session
  // without anyone accepting it.
  auto engine = await(client->sessions().connectTo(host->identity().vxId(), host->incoming().sessionPassword(),
                                                   "session", std::vector<SessionRight>{SessionRight::control}));
  ASSERT_TRUE(linkPeers(client, host));
  ASSERT_TRUE(waitPhase(engine, SessionPhase::connected));
  // The link code is requested only after both ends have their control channel open.
  ASSERT_TRUE(
      runLoopUntil([&] { return engine->controlOpen() && host->sessions().hostSessions().at(0)->controlOpen(); }));

  auto asking = engine->requestLinkToken();
  const std::optional<std::string> code = await(asking, 15s);
  ASSERT_TRUE(code) << "the host refused";
  const auto hostToken = await(host->store()->loadDeviceToken());
  // An absent or empty stored token would make the following comparison pass without proving
  // anything.
  ASSERT_TRUE(hostToken && !hostToken->empty());
  EXPECT_NE(*code, *hostToken) << "the peer got the device's permanent token";

  await(client->api()->linkDevice(*code, ""));
  EXPECT_TRUE(runLoopUntil([&] { return host->identity().linked(); })) << "the service tells the host it was linked";
  // The second use has to throw. ADD_FAILURE catches a silent success, which would otherwise skip
  // the checks in the handler and let the test pass.
  try {
    await(client->api()->linkDevice(*code, ""));
    ADD_FAILURE() << "a link code worked twice";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.status(), 403);
    EXPECT_EQ(e.code(), "invalid_device_token");
  }
}

}  // namespace
}  // namespace vx::test
