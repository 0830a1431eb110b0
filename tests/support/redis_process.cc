// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/redis_process.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/pg_cluster.h"

namespace vx::test {

namespace {

// Starts a Redis child in the constructor, polls it until it answers and kills it in the
// destructor if it still runs. ok_ turns true only after a PONG; every other way out of the
// constructor leaves its reason in error_.
constexpr const char* kBinary = "/usr/bin/redis-server";

}  // namespace

RedisProcess::RedisProcess() {
  if (!g_file_test(kBinary, G_FILE_TEST_IS_EXECUTABLE)) {
    error_ = "no redis-server installed (scripts/install-deps installs it)";
    return;
  }
  try {
    dir_.emplace();
  } catch (const std::exception& e) {
    error_ = e.what();
    return;
  }
  port_ = freeLoopbackPort();
  // With --daemonize no the server stays the direct child, so running() and stop() act on the
  // server itself and not on a launcher that has already exited.
  if (!child_.start({kBinary, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--dir", dir_->path(), "--save",
                     "", "--appendonly", "no", "--daemonize", "no", "--loglevel", "warning"})) {
    error_ = "cannot run redis-server";
    return;
  }
  const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  // Gives up after 10 s, or as soon as the child has ended, for instance because the port was
  // taken meanwhile.
  while (g_get_monotonic_time() < end && child_.running()) {
    if (answersPing()) {
      ok_ = true;
      return;
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(20000);
  }
  error_ = "redis-server did not answer on port " + std::to_string(port_);
  for (const auto& line : child_.lines()) error_ += "\n" + line;
}

RedisProcess::~RedisProcess() {
  if (child_.running()) child_.stop(9);
}

bool RedisProcess::answersPing() const {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A server that accepts the connection but stays silent holds up one poll for a second at most.
  timeval tv{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  bool pong = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const char ping[] = "PING\r\n";
    char buf[16] = {};
    // The ping goes out without its terminating zero, 6 bytes in all. Reading at most 15 of the 16
    // bytes keeps buf terminated for the string made from it.
    if (write(fd, ping, sizeof ping - 1) == static_cast<ssize_t>(sizeof ping - 1) && read(fd, buf, sizeof buf - 1) > 0)
      pong = std::string(buf).rfind("+PONG", 0) == 0;
  }
  close(fd);
  return pong;
}

}  // namespace vx::test
