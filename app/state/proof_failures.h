// SPDX-License-Identifier: GPL-3.0-or-later
// ProofFailures: the failed password proofs this host has seen, counted for
// each requesting device and for all devices together, and the lock-outs
// they cause (LockoutTable: the 5th failure in a row locks for 1 minute, the
// 6th for 5, the 7th for 15, the 8th and later for 60).
//
// Failures expire: a count is forgotten kMemory after its last failure, or
// after the end of the lock-out that failure started when that is later. A
// burst of guesses therefore climbs the table, while a stray wrong password
// now and then never adds up to a lock-out. A device's own count locks out
// only that device. The global count catches guesses spread over many
// device IDs: it locks out everybody the caller does not exempt, but only
// once kGlobalRequesters distinct devices have failures remembered, so one
// stranger's guesses never shut out a supporter who knows the password. A
// valid proof clears the prover's count and the global one, never another
// device's.
//
// At most kMaxDevices devices are remembered; the one whose count would be
// forgotten first makes room. Time comes from the caller. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/date_time.h"

namespace vx {

class ProofFailures {
 public:
  static constexpr std::chrono::minutes kMemory{15};
  static constexpr std::size_t kMaxDevices = 1024;
  static constexpr std::size_t kGlobalRequesters = 3;

  enum class Lock {
    none,
    device,  // the requester's own failures
    global,  // everybody's failures together
  };

  // The latest lock-out a failure started: whose failure, which kind, until
  // when, after how many failures of that count.
  struct Notice {
    std::string requester;
    Lock kind = Lock::none;
    DateTime until;
    std::int64_t failures = 0;
  };

  // The lock-out that refuses `requester` at `now`: its own first, then the
  // global one.
  Lock lockFor(const std::string& requester, const DateTime& now) const;
  // Whole seconds (rounded up) until `lock` of `requester` ends; 0 when it
  // is not in force.
  std::int64_t secondsLeft(Lock lock, const std::string& requester, const DateTime& now) const;

  // A failed proof from `requester`.
  void recordFailure(const std::string& requester, const DateTime& now);
  // A valid proof from `requester`: its count and the global one start again.
  void recordSuccess(const std::string& requester);
  // A request honoured without a password (a vouched trusted device): its
  // own count starts again; it proves nothing about anybody else's guesses.
  void forgetDevice(const std::string& requester) { devices_.erase(requester); }

  // The latest lock-out still running at `now`.
  std::optional<Notice> latestLock(const DateTime& now) const;
  // Devices whose failures are still remembered at `now`.
  std::size_t failingDevices(const DateTime& now) const;

  // Failures counted globally and still remembered at `now`.
  std::int64_t globalCount(const DateTime& now) const;
  // The end of the global lock-out, while one was started and not cleared.
  const std::optional<DateTime>& globalLockedUntil() const { return global_.lockedUntil; }
  // A global count kept across a restart; remembered from `now` on, without
  // a lock-out until the next failure.
  void restoreGlobal(std::int64_t count, const DateTime& now);

 private:
  struct Count {
    std::int64_t failures = 0;
    std::optional<DateTime> lockedUntil;
    std::int64_t forgetAtMicros = 0;

    bool remembered(const DateTime& now) const { return failures > 0 && now.micros() < forgetAtMicros; }
    bool locked(const DateTime& now) const { return lockedUntil && lockedUntil->micros() > now.micros(); }
    void fail(const DateTime& now);
  };

  void makeRoom(const DateTime& now);

  Count global_;
  std::map<std::string, Count> devices_;
  std::optional<Notice> latest_;
};

}  // namespace vx
