// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/distant_session.h"

#include <glib/gstdio.h>

#include <chrono>
#include <fstream>

#include "tests/support/loop.h"
#include "tests/support/test_certificate.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPassword = "Hq4Zt7mW";

void writePrivate(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  g_chmod(path.c_str(), 0600);
}

}  // namespace

DistantSession::DistantSession(const ShapedLink& link, std::string dir) : link_(link), dir_(std::move(dir)) {}

DistantSession::~DistantSession() {
  client_.reset();
  host_.stop();
  server_.stop();
  runLoopFor(100ms);
  if (trustReplaced_) g_tls_backend_set_default_database(g_tls_backend_get_default(), previousTrust_.get());
}

std::string DistantSession::startServer() {
  const TestCertificate cert = makeCertificate(link_.nearIp());
  writePrivate(dir_ + "/cert.pem", cert.certPem);
  writePrivate(dir_ + "/key.pem", cert.keyPem);
  if (!server_.start({"--db=" + dir_ + "/vexel.db", "--listen=" + link_.nearIp() + ":0",
                      "--tls-cert=" + dir_ + "/cert.pem", "--tls-key=" + dir_ + "/key.pem"},
                     20s))
    return "the server did not start: " + (server_.lines().empty() ? "no output" : server_.lines().back());
  GTlsDatabase* db = g_tls_file_database_new((dir_ + "/cert.pem").c_str(), nullptr);
  if (!db) return "the test certificate cannot be read";
  GTlsBackend* backend = g_tls_backend_get_default();
  previousTrust_ = GObjectPtr<GTlsDatabase>::adopt(g_tls_backend_get_default_database(backend));
  trustReplaced_ = true;
  g_tls_backend_set_default_database(backend, db);
  g_object_unref(db);
  return {};
}

std::string DistantSession::connect() {
  if (const std::string failed = startServer(); !failed.empty()) return failed;
  const std::string port = server_.baseUrl().substr(server_.baseUrl().rfind(':') + 1);
  const std::string url = "wss://" + link_.nearIp() + ":" + port + "/v1/ws";
  std::vector<std::string> argv = link_.farExec();
  argv.insert(argv.end(), {std::string(VX_BUILD_DIR) + "/tests/test_host_peer", "--server=" + url,
                           std::string("--password=") + kPassword, "--ca=" + dir_ + "/cert.pem"});
  if (!host_.start(argv)) return "the host did not start";
  auto idLine = host_.waitForLine("id ", 30s);
  if (!idLine) return "the host never registered across the link";
  g_mkdir_with_parents(downloads().c_str(), 0700);
  client_ = std::make_unique<SessionClient>(url, downloads());
  auto& engine = client_->engine;
  spawn(engine->startAsClient("session", idLine->substr(3), kPassword, {SessionRight::control, SessionRight::files}),
        "client: ");
  runLoopUntil([&] { return engine->phase() == SessionPhase::connected || isFinal(engine->phase()); }, 60s);
  if (engine->phase() != SessionPhase::connected)
    return "the session did not connect: " + std::string(toName(engine->phase())) + " " +
           engine->errorCode().value_or("");
  if (!runLoopUntil([&] { return engine->files() != nullptr; }, 30s)) return "no files channel";
  return {};
}

std::optional<FileTransfer> DistantSession::transfer(const std::string& xfer) {
  for (const auto& t : client_->engine->files()->transfers())
    if (t.xfer == xfer) return t;
  return std::nullopt;
}

}  // namespace vx::test
