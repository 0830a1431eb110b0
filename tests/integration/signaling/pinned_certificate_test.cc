// SPDX-License-Identifier: GPL-3.0-or-later
// A self-hosted vexel-server with a self-signed certificate, run as a child
// process on loopback: the client trusts it through the pinned SHA-256
// fingerprint alone (both the account service and signaling, where the
// device registers), and a wrong pin or no pin is refused with a text that
// says which certificate it was.
#include <gtest/gtest.h>

#include <array>

#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/signaling/signaling_client.h"
#include "app/state/server_check.h"
#include "base/certificate_pin.h"
#include "base/gobject_ptr.h"
#include "base/random_source.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

class PinnedCertificate : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("cert.pem", cert.certPem);
    dir.write("key.pem", cert.keyPem, 0600);
    ASSERT_NO_FATAL_FAILURE(restart());
    GError* error = nullptr;
    auto parsed = GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_pem(cert.certPem.c_str(), -1, &error));
    ASSERT_TRUE(parsed) << error->message;
    fingerprint = CertificatePin::fingerprintOf(parsed.get());
  }

  // The same server on a new port. The TLS library resumes a session it
  // accepted before without looking at the certificate again (the resumed
  // session's keys prove it is the same server), so each case of a refusal
  // needs a server this process has not talked to yet.
  void restart() {
    server.stop();
    ASSERT_TRUE(server.start(
        {"--db=" + dir.file("v.db"), "--tls-cert=" + dir.file("cert.pem"), "--tls-key=" + dir.file("key.pem")}));
    ASSERT_EQ(server.baseUrl().rfind("https://", 0), 0u) << server.baseUrl();
  }

  ServerAddress address(std::string pin) const {
    return {server.signalingUrl(), server.baseUrl() + "/v1", std::move(pin)};
  }

  test::TempDir dir;
  test::TestCertificate cert = test::makeCertificate();
  test::ServerProcess server;
  std::string fingerprint;  // "AB:CD:..."
};

TEST_F(PinnedCertificate, ThePinnedCertificateIsTrustedAndAnyOtherIsRefusedWithItsFingerprint) {
  EXPECT_EQ(test::await(checkServer(address(fingerprint)), 30s), "");

  ASSERT_NO_FATAL_FAILURE(restart());
  std::string wrong = fingerprint;
  wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
  const std::string mismatch = test::await(checkServer(address(wrong)), 30s);
  EXPECT_NE(mismatch.find("does not match the pinned fingerprint"), std::string::npos) << mismatch;
  EXPECT_NE(mismatch.find(fingerprint), std::string::npos) << "names the certificate it saw: " << mismatch;

  ASSERT_NO_FATAL_FAILURE(restart());
  const std::string untrusted = test::await(checkServer(address("")), 30s);
  EXPECT_NE(untrusted.find("is not trusted"), std::string::npos) << untrusted;
}

TEST_F(PinnedCertificate, ADeviceRegistersOverThePinnedConnectionAndAWrongPinNeverRegisters) {
  std::array<std::uint8_t, 32> key{};
  RandomSource::secure().fill(key);
  gchar* b64 = g_base64_encode(key.data(), key.size());
  RegisterMessage reg{b64, std::nullopt, "pinned desk", "Debian 12", "1.0.0", true, "", false};
  g_free(b64);

  auto pin = std::make_shared<CertificatePin>();
  pin->set(fingerprint);
  auto client = SignalingClient::create(server.signalingUrl(), std::make_shared<SoupWebSocketConnector>(pin));
  auto registered = test::await(client->connect(reg), 30s);
  EXPECT_FALSE(registered.vxId.empty());
  client->dispose();

  ASSERT_NO_FATAL_FAILURE(restart());
  pin->set(std::string(64, '0'));
  auto refused = SignalingClient::create(server.signalingUrl(), std::make_shared<SoupWebSocketConnector>(pin));
  try {
    test::await(refused->connect(reg), 30s);
    ADD_FAILURE() << "registered through a certificate that does not match the pin";
  } catch (const WebSocketError& e) {
    EXPECT_NE(std::string(e.what()).find("does not match the pinned fingerprint"), std::string::npos) << e.what();
  }
  refused->dispose();
}

}  // namespace
}  // namespace vx
