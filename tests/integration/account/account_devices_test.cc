// SPDX-License-Identifier: GPL-3.0-or-later
// Devices and account trust end to end: the app's ApiClient links devices
// registered on the real signaling service with their device tokens, the
// service answers with a new "registered" on every change, the trusted mark
// needs two-factor codes and the device's own account, and a "connect" of
// kind "trusted" reaches a host only from a trusted device of the same account.
#include <ctime>

#include "server/accounts/totp.h"
#include "tests/integration/account/account_fixture.h"

namespace vx::test {
namespace {

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Turns two-factor codes on; returns the secret.
std::string enableTotp(AppClient& c) {
  auto setup = await(c.api->totpSetup());
  await(c.api->totpConfirm(server::Totp::codeAt(setup["secret"], unixNow())));
  return setup["secret"];
}

Json connectFrame(const std::string& req, const std::string& hostId) {
  return Json{{"t", "connect"},        {"req", req},
              {"host_id", hostId},     {"from", {{"vx_id", ""}, {"name", "helper"}, {"initials", "H"}, {"pubkey", ""}}},
              {"rights", {"control"}}, {"auth", {{"kind", "trusted"}, {"nonce", ""}, {"proof", ""}}}};
}

TEST_F(AccountServerTest, LinkingAndTrustAreAnnouncedToTheDevice) {
  startServer();
  AppClient ann = signedUp("ann@example.org");
  AppClient bob = signedUp("bob@example.org");
  SignalingDevice desk = device();
  EXPECT_EQ(desk.registered["linked"], false);
  EXPECT_EQ(desk.registered["trusted_reason"], "not_linked");

  EXPECT_EQ(failure(ann.api->linkDevice("not-a-device-token", "")).code(), "invalid_device_token");
  await(ann.api->linkDevice(desk.token, "fp-desk"));
  auto linked = desk.ws->nextOf("registered");
  ASSERT_TRUE(linked);
  EXPECT_EQ((*linked)["vx_id"], desk.vxId);
  EXPECT_EQ((*linked)["linked"], true);
  EXPECT_EQ((*linked)["trusted"], false);
  EXPECT_EQ((*linked)["trusted_reason"], "totp_required");

  ApiException noTotp = failure(ann.api->setDeviceTrusted(desk.vxId, true));
  EXPECT_EQ(noTotp.status(), 403);
  EXPECT_EQ(noTotp.code(), "totp_required");
  EXPECT_EQ(failure(bob.api->setDeviceTrusted(desk.vxId, true)).code(), "account_required");

  const std::string secret = enableTotp(ann);
  auto afterTotp = desk.ws->nextOf("registered");
  ASSERT_TRUE(afterTotp);
  EXPECT_EQ((*afterTotp)["trusted_reason"], "not_trusted");
  await(ann.api->setDeviceTrusted(desk.vxId, true));
  auto trusted = desk.ws->nextOf("registered");
  ASSERT_TRUE(trusted);
  EXPECT_EQ((*trusted)["trusted"], true);
  EXPECT_EQ((*trusted)["trusted_reason"], "");
  EXPECT_EQ((*trusted)["device_token"], "");

  auto devices = await(ann.api->devices());
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["vx_id"], desk.vxId);
  EXPECT_EQ(devices[0]["trusted"], true);
  EXPECT_EQ(devices[0]["online"], true);
  EXPECT_TRUE(await(bob.api->devices()).empty());

  // Setting the same mark again announces nothing; deleting the account does.
  await(ann.api->setDeviceTrusted(desk.vxId, true));
  ASSERT_TRUE(desk.ws->roundTrip());
  EXPECT_FALSE(desk.ws->nextOf("registered", std::chrono::milliseconds(0)));
  // The code of the next time step: the one of this step was used already.
  await(ann.api->deleteAccount("correct horse", server::Totp::codeAt(secret, unixNow() + 30)));
  auto unlinked = desk.ws->nextOf("registered");
  ASSERT_TRUE(unlinked);
  EXPECT_EQ((*unlinked)["linked"], false);
  EXPECT_EQ((*unlinked)["trusted_reason"], "not_linked");
}

TEST_F(AccountServerTest, TrustedConnectIsDeliveredWithinOneAccountOnly) {
  startServer();
  AppClient ann = signedUp("ann@example.org");
  AppClient bob = signedUp("bob@example.org");
  SignalingDevice host = device();
  SignalingDevice annLaptop = device(false);
  SignalingDevice bobLaptop = device(false);
  await(ann.api->linkDevice(host.token, ""));
  await(ann.api->linkDevice(annLaptop.token, ""));
  await(bob.api->linkDevice(bobLaptop.token, ""));

  // Before the host is trusted even the same account is refused.
  annLaptop.ws->send(connectFrame("req-early", host.vxId));
  auto early = annLaptop.ws->nextOf("error");
  ASSERT_TRUE(early);
  EXPECT_EQ((*early)["code"], "not_trusted");
  EXPECT_EQ((*early)["req"], "req-early");

  enableTotp(ann);
  await(ann.api->setDeviceTrusted(host.vxId, true));
  // Linked to the account is not enough: the requester needs the account's trusted mark too.
  annLaptop.ws->send(connectFrame("req-unmarked", host.vxId));
  auto unmarked = annLaptop.ws->nextOf("error");
  ASSERT_TRUE(unmarked);
  EXPECT_EQ((*unmarked)["code"], "not_trusted");

  await(ann.api->setDeviceTrusted(annLaptop.vxId, true));
  annLaptop.ws->send(connectFrame("req-own", host.vxId));
  auto incoming = host.ws->nextOf("incoming");
  ASSERT_TRUE(incoming);
  EXPECT_EQ((*incoming)["req"], "req-own");
  EXPECT_EQ((*incoming)["from"]["vx_id"], annLaptop.vxId);
  EXPECT_EQ((*incoming)["auth"]["kind"], "trusted");
  EXPECT_EQ((*incoming)["vouched"], true);

  bobLaptop.ws->send(connectFrame("req-other", host.vxId));
  auto refused = bobLaptop.ws->nextOf("error");
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["code"], "not_trusted");
  EXPECT_EQ((*refused)["req"], "req-other");
  ASSERT_TRUE(host.ws->roundTrip());
  EXPECT_FALSE(host.ws->nextOf("incoming", std::chrono::milliseconds(0))) << "nothing reached the host";
}

}  // namespace
}  // namespace vx::test
