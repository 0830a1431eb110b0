// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pg_cluster.h"

#include <arpa/inet.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <pqxx/pqxx>

namespace vx::test {

namespace {

// The newest installed server's binaries ("/usr/lib/postgresql/15/bin").
std::string binDir() {
  std::string best;
  if (GDir* dir = g_dir_open("/usr/lib/postgresql", 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      const std::string candidate = std::string("/usr/lib/postgresql/") + name + "/bin";
      // A version folder counts only when it holds an executable initdb, so folders without the
      // server binaries are passed over. With no match best stays empty, which the constructor
      // reports as no server installed.
      if (g_file_test((candidate + "/initdb").c_str(), G_FILE_TEST_IS_EXECUTABLE) && candidate > best) best = candidate;
    }
    g_dir_close(dir);
  }
  return best;
}

}  // namespace

int freeLoopbackPort() {
  // The port in addr is 0 from the zero initialisation, so bind lets the kernel choose an unused
  // one and getsockname reads back which it was. The result is 0 when one of these calls fails.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

// Runs one command to its end in base_ and blocks the caller meanwhile. On failure error_ gets the
// command's name, GLib's message and what the command printed on both streams.
bool PgCluster::run(const std::vector<std::string>& argv) {
  std::vector<std::string> full;
  if (asPostgresUser_) full = {"/usr/sbin/runuser", "-u", "postgres", "--"};
  full.insert(full.end(), argv.begin(), argv.end());
  // These pointers reach into the strings of full, so full must not change until the spawn has
  // returned. The null pointer ends the list, as g_spawn_sync requires.
  std::vector<char*> args;
  for (auto& a : full) args.push_back(a.data());
  args.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool spawned =
      g_spawn_sync(base_.c_str(), args.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status, &error);
  // A program that was spawned but exits with a non-zero code or dies by a signal counts as a
  // failure too.
  const bool ok = spawned && g_spawn_check_wait_status(status, nullptr);
  if (!ok) error_ = argv[0] + ": " + (error ? error->message : "") + (err ? err : "") + (out ? out : "");
  g_free(out);
  g_free(err);
  g_clear_error(&error);
  return ok;
}

// ok_ turns true only in the last step. Each earlier return leaves the reason in error_, and the
// destructor then has no server to stop.
PgCluster::PgCluster() {
  const std::string bin = binDir();
  if (bin.empty()) {
    error_ = "no PostgreSQL server installed (scripts/install-deps installs it)";
    return;
  }
  try {
    folder_.emplace();
  } catch (const std::exception& e) {
    error_ = e.what();
    return;
  }
  base_ = folder_->path();
  data_ = base_ + "/data";
  asPostgresUser_ = geteuid() == 0;
  if (asPostgresUser_) {
    // The server's user must reach its folder.
    const passwd* pw = getpwnam("postgres");
    if (!pw) {
      error_ = "running as root, but there is no postgres user to run the server as";
      return;
    }
    g_chmod(base_.c_str(), 0755);
    g_mkdir(data_.c_str(), 0700);
    // The base folder changes hands as well, because the server, running as postgres, creates its
    // socket and its log there.
    if (chown(data_.c_str(), pw->pw_uid, pw->pw_gid) != 0 || chown(base_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      error_ = "cannot hand the data folder to the postgres user";
      return;
    }
  }
  if (!run({bin + "/initdb", "-D", data_, "-U", "vexel", "--auth=trust", "-E", "UTF8", "--no-sync", "--no-locale"}))
    return;
  // Chosen after initdb and right before the start, since nothing reserves the port once it has
  // been released.
  port_ = freeLoopbackPort();
  // Switching off fsync and its relatives gives up crash safety for speed, which is acceptable
  // because the data never outlives the cluster.
  const std::string options = "-p " + std::to_string(port_) + " -k " + base_ +
                              " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
                              " -c full_page_writes=off -c shared_buffers=32MB -c max_connections=200";
  // Without -l the server would inherit the output pipes that g_spawn_sync reads to their end, and
  // run() would not return while the server lives.
  if (!run({bin + "/pg_ctl", "-D", data_, "-l", base_ + "/server.log", "-w", "-t", "60", "-o", options, "start"}))
    return;
  ok_ = true;
}

PgCluster::~PgCluster() {
  if (ok_) {
    const std::string bin = binDir();
    // An immediate stop skips the shutdown checkpoint, as the data is thrown away. It has to
    // finish in this body, before the members and with them the folder are destroyed.
    run({bin + "/pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"});
  }
}

std::string PgCluster::url(const std::string& database) const {
  return "postgresql://vexel@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PgCluster::createDatabase() {
  const std::string name = "vx_test_" + std::to_string(++databases_);
  pqxx::connection admin(url("postgres"));
  // PostgreSQL refuses CREATE DATABASE inside a transaction block, so this must not become a
  // pqxx::work.
  pqxx::nontransaction tx(admin);
  tx.exec("CREATE DATABASE " + tx.quote_name(name));
  return url(name);
}

PgCluster& PgCluster::shared() {
  static auto* cluster = new PgCluster();  // stopped by its own atexit below
  static const bool registered = [] {
    std::atexit([] { delete cluster; });
    return true;
  }();
  (void)registered;
  return *cluster;
}

}  // namespace vx::test
