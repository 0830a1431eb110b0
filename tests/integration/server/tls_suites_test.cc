// SPDX-License-Identifier: GPL-3.0-or-later
// The suites the server's TLS 1.2 accepts, tried with openssl s_client
// against the binary with an RSA certificate (the key type that static RSA
// key exchange would need): only forward-secret AEAD suites are agreed;
// static RSA and CBC suites are refused; TLS 1.3 works as OpenSSL has it.
#include <glib.h>
#include <gtest/gtest.h>

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace vx::test {
namespace {

// Runs argv to its end with nothing on standard input; true for exit 0.
bool runs(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  gint status = -1;
  GError* error = nullptr;
  const bool spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                             G_SPAWN_STDERR_TO_DEV_NULL | G_SPAWN_STDIN_FROM_DEV_NULL),
                                    nullptr, nullptr, nullptr, nullptr, &status, &error);
  EXPECT_TRUE(spawned) << args[0] << ": " << (error ? error->message : "");
  g_clear_error(&error);
  return spawned && g_spawn_check_wait_status(status, nullptr);
}

TEST(TlsSuites, Tls12AgreesOnlyForwardSecretAeadSuites) {
  TempDir dir;
  ASSERT_TRUE(runs({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days", "1",
                    "-keyout", dir.file("key.pem"), "-out", dir.file("cert.pem")}))
      << "openssl (scripts/install-deps) could not make a certificate";
  ServerProcess server;
  ASSERT_TRUE(server.start(
      {"--db=" + dir.file("v.db"), "--tls-cert=" + dir.file("cert.pem"), "--tls-key=" + dir.file("key.pem")}));
  const std::string address = server.baseUrl().substr(std::string("https://").size());
  struct Case {
    const char* suite;
    bool agreed;
  } cases[] = {
      {"ECDHE-RSA-AES128-GCM-SHA256", true},
      {"ECDHE-RSA-AES256-GCM-SHA384", true},
      {"ECDHE-RSA-CHACHA20-POLY1305", true},
      {"AES128-GCM-SHA256", false},  // static RSA key exchange
      {"AES256-SHA", false},
      {"ECDHE-RSA-AES128-SHA", false},  // CBC
      {"ECDHE-RSA-AES256-SHA384", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runs({"openssl", "s_client", "-connect", address, "-tls1_2", "-cipher", c.suite}), c.agreed) << c.suite;
  }
  EXPECT_TRUE(runs({"openssl", "s_client", "-connect", address, "-tls1_3"}));
}

}  // namespace
}  // namespace vx::test
