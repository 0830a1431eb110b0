// SPDX-License-Identifier: GPL-3.0-or-later
// LibsecretStore against real D-Bus endpoints that fail: no bus at all, and
// a bus socket that accepts the connection but never answers. (A working
// Secret Service is not part of the test machine; values found in a keyring
// are covered through the fake by the local store's tests.)
//
// The cases run in this order on purpose: GLib keeps a session-bus
// connection for the whole process once one is being set up.
#include "app/services/storage/libsecret_store.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "base/errors.h"
#include "base/virtual_scheduler.h"
#include "tests/support/loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_pump.h"

namespace vx {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A Unix socket that accepts connections into its backlog and never reads.
class SilentSocket {
 public:
  explicit SilentSocket(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) {
      throw std::runtime_error("cannot listen on " + path);
    }
  }
  ~SilentSocket() { ::close(fd_); }

 private:
  int fd_ = -1;
};

TEST(LibsecretStore, WithoutASessionBusTheReadFailsWithAnError) {
  test::TempDir tmp;
  test::ScopedEnv env;
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.file("no-bus"));
  LibsecretStore store;
  auto read = store.read("vx.device.token", seconds(20));
  ASSERT_TRUE(test::runLoopUntil([&] { return read.done(); }, seconds(20)));
  try {
    test::await(read);
    ADD_FAILURE() << "a read without a bus must fail";
  } catch (const TimeoutError&) {
    ADD_FAILURE() << "failed by the time limit instead of the bus error";
  } catch (const std::exception& e) {
    EXPECT_STRNE(e.what(), "");
  }
}

TEST(LibsecretStore, BusThatNeverAnswersEndsInTimeoutAtTheLimit) {
  test::TempDir tmp;
  SilentSocket bus(tmp.file("bus"));
  test::ScopedEnv env;
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.file("bus"));
  ScopedVirtualScheduler sched;
  LibsecretStore store;
  auto read = store.read("vx.device.token", seconds(4));
  test::pumpUntil(*sched, [] { return false; }, milliseconds(100));
  sched->advance(milliseconds(3999));
  test::pumpUntil(*sched, [] { return false; }, milliseconds(20));
  EXPECT_FALSE(read.done());
  sched->advance(milliseconds(1));
  ASSERT_TRUE(test::pumpUntil(*sched, [&] { return read.done(); }));
  EXPECT_THROW(test::await(read), TimeoutError);
}

TEST(LibsecretStore, DisposeEndsPendingReadsWithCancellation) {
  test::TempDir tmp;
  SilentSocket bus(tmp.file("bus"));
  test::ScopedEnv env;
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.file("bus"));
  ScopedVirtualScheduler sched;
  LibsecretStore store;
  auto read = store.read("vx.auth.access", seconds(4));
  test::pumpUntil(*sched, [] { return false; }, milliseconds(50));
  store.dispose();
  ASSERT_TRUE(test::pumpUntil(*sched, [&] { return read.done(); }));
  EXPECT_THROW(test::await(read), CancelledError);
}

}  // namespace
}  // namespace vx
