// SPDX-License-Identifier: GPL-3.0-or-later
// PgCluster: a private PostgreSQL server for tests and benchmarks, made from
// Debian's binaries in a temporary folder (initdb, then pg_ctl start on a
// free loopback port with trust authentication for the user "vexel") and
// removed again at the end. Under root the server runs as the "postgres"
// user, since PostgreSQL refuses to run as root. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vx::test {

class PgCluster {
 public:
  PgCluster();
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // False when the server could not be made or started; error() says why.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }

  // A new, empty database; its URL ("postgresql://vexel@127.0.0.1:PORT/NAME").
  std::string createDatabase();
  std::string url(const std::string& database) const;

  // Process one PgCluster for the whole test program, started on first use.
  static PgCluster& shared();

 private:
  bool run(const std::vector<std::string>& argv);

  std::optional<TempDir> folder_;  // removed after the server stopped
  std::string base_;
  std::string data_;
  int port_ = 0;
  int databases_ = 0;
  bool ok_ = false;
  bool asPostgresUser_ = false;
  std::string error_;
};

// A free TCP port on 127.0.0.1 (bound and released again).
int freeLoopbackPort();

}  // namespace vx::test
