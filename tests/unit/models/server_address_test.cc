// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/server_address.h"

#include <gtest/gtest.h>

#include "app/services/account/http/url_policy.h"
#include "base/certificate_pin.h"

namespace vx {
namespace {

const ServerAddress kSettings{"wss://a.test/v1/ws", "https://a.test/v1", "pin-a"};
const ServerAddress kSystem{"wss://b.test/v1/ws", "https://b.test/v1", "pin-b"};
const ServerAddress kDefault{"wss://c.test/v1/ws", "https://c.test/v1", ""};

TEST(ServerAddress, TheStrongestSourceNamingAServerWinsWithItsOwnPin) {
  struct Case {
    const char* name;
    ServerAddress first;
    ServerAddress expected;
  };
  const std::vector<Case> cases = {
      {"settings", kSettings, kSettings},
      {"nothing in settings", {}, kSystem},
      {"only the account URL",
       {"", "https://a.test/v1", "pin-a"},
       {"wss://b.test/v1/ws", "https://a.test/v1", "pin-a"}},
      {"a pin alone names nothing", {"", "", "pin-a"}, kSystem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chooseServer({c.first, kSystem, kDefault}), c.expected);
  }
  EXPECT_EQ(chooseServer({{}, {}, kDefault}), kDefault);
}

TEST(ServerAddress, SystemFileIsAKeyFileWithAServerGroup) {
  EXPECT_EQ(parseSystemServerFile("# managed by IT\n[server]\nsignaling_url = wss://b.test/v1/ws \n"
                                  "api_url=https://b.test/v1\ncertificate_sha256=pin-b\n"),
            kSystem);
  EXPECT_EQ(parseSystemServerFile("[other]\nsignaling_url=wss://b.test/v1/ws\n"), ServerAddress{});
  EXPECT_EQ(parseSystemServerFile("not a key file {"), ServerAddress{});
  EXPECT_EQ(parseSystemServerFile(""), ServerAddress{});
}

TEST(ServerAddress, ProblemsNameTheFieldAndPlainSchemesStayOnThisMachine) {
  const std::string pin(64, 'A');
  struct Case {
    ServerAddress address;
    const char* problem;  // "" when usable
  };
  const std::vector<Case> cases = {
      {{"wss://a.test/v1/ws", "https://a.test/v1", ""}, ""},
      {{"ws://127.0.0.1:8080/v1/ws", "http://localhost:8080/v1", pin}, ""},
      {{"ws://a.test/v1/ws", "https://a.test/v1", ""}, "signaling address: plain ws is only allowed to this machine"},
      {{"wss://a.test/v1/ws", "http://a.test/v1", ""}, "account address: plain http is only allowed to this machine"},
      {{"https://a.test/v1/ws", "https://a.test/v1", ""}, "the signaling address must start with wss://"},
      {{"wss://a.test/v1/ws", "", ""}, "the account address must start with https://"},
      {{"wss://a.test/v1/ws", "https://a.test/v1", "12:34"},
       "the certificate fingerprint is not a SHA-256 fingerprint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.signalingUrl + " " + c.address.apiUrl);
    EXPECT_EQ(serverAddressProblem(c.address), c.problem);
  }
}

TEST(ServerAddress, LinksNameOnlyAServerWhoseTwoServicesShareOneHostAndPort) {
  EXPECT_EQ(linkFormOf({"wss://VX.example.org/v1/ws", "https://VX.example.org/v1", "pin"}), "vx.example.org");
  EXPECT_EQ(linkFormOf({"wss://vx.example.org:8443/v1/ws", "https://vx.example.org:8443/v1", ""}),
            "vx.example.org:8443");
  EXPECT_EQ(linkFormOf({"wss://signal.vexel.app/v1/ws", "https://api.vexel.app/v1", ""}), "") << "two hosts";
  EXPECT_EQ(linkFormOf({"ws://127.0.0.1:7700/v1/ws", "http://127.0.0.1:7700/v1", ""}), "") << "plain";
  EXPECT_EQ(linkFormOf({"wss://vx.example.org/other", "https://vx.example.org/v1", ""}), "");
  EXPECT_EQ(serverFromLinkForm("vx.example.org:8443"),
            (ServerAddress{"wss://vx.example.org:8443/v1/ws", "https://vx.example.org:8443/v1", ""}));
  for (const char* bad : {"", "vx.example.org/x", "a@b", ":443", "-x.org", "vx.example.org:", "h:123456"}) {
    EXPECT_FALSE(serverFromLinkForm(bad)) << bad;
  }
}

TEST(CertificatePin, FingerprintsAreNormalisedAndAnythingElseRemovesThePin) {
  const std::string hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  std::string colons;
  for (std::size_t i = 0; i < hex.size(); i += 2) colons += (i ? ":" : "") + hex.substr(i, 2);
  for (auto& c : colons) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(CertificatePin::normalize(colons), hex);
  EXPECT_EQ(CertificatePin::normalize(" " + hex + " "), hex);
  EXPECT_FALSE(CertificatePin::normalize(hex.substr(2)));
  EXPECT_FALSE(CertificatePin::normalize(hex.substr(1) + "g"));
  CertificatePin pin;
  pin.set(colons);
  EXPECT_EQ(pin.fingerprint(), hex);
  pin.set("not a fingerprint");
  EXPECT_EQ(pin.fingerprint(), "");
}

}  // namespace
}  // namespace vx
