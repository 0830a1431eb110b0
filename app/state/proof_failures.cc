// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/state/proof_failures.h"

#include <algorithm>

#include "app/state/lockout_table.h"

namespace vx {
namespace {

// Failures are kept as one Count per requester plus a global one, both advanced by Count::fail.
// Whether a count or a lock still holds is worked out by comparing the caller's time with stored
// microsecond stamps, so no timer runs and an expired count may stay in the map. recordFailure
// feeds both counts and notes the newest lock; lockFor names the lock that applies, and
// secondsLeft takes that name to give the wait.
std::int64_t microsOf(std::chrono::minutes m) {
  return std::chrono::duration_cast<std::chrono::microseconds>(m).count();
}

}  // namespace

void ProofFailures::Count::fail(const DateTime& now) {
  if (!remembered(now)) {
    failures = 0;
    lockedUntil.reset();
  }
  ++failures;
  if (auto length = LockoutTable::lengthFor(failures)) lockedUntil = now.plusMicros(microsOf(*length));
  // Memory runs from the end of the lock when that is later than now: an 8th failure locks for 60
  // minutes and is forgotten after 75.
  const std::int64_t lastEvent = lockedUntil ? std::max(now.micros(), lockedUntil->micros()) : now.micros();
  forgetAtMicros = lastEvent + microsOf(kMemory);
}

ProofFailures::Lock ProofFailures::lockFor(const std::string& requester, const DateTime& now) const {
  if (auto it = devices_.find(requester); it != devices_.end() && it->second.locked(now)) return Lock::device;
  if (global_.locked(now)) return Lock::global;
  return Lock::none;
}

std::int64_t ProofFailures::secondsLeft(Lock lock, const std::string& requester, const DateTime& now) const {
  const Count* count = nullptr;
  if (lock == Lock::global) count = &global_;
  if (auto it = devices_.find(requester); lock == Lock::device && it != devices_.end()) count = &it->second;
  if (!count || !count->locked(now)) return 0;
  // Adding 999,999 before the division rounds up, so 1 microsecond left still gives 1 second.
  return (count->lockedUntil->micros() - now.micros() + 999'999) / 1'000'000;
}

void ProofFailures::recordFailure(const std::string& requester, const DateTime& now) {
  // Room is made before the insertion below; a fresh entry has forgetAtMicros 0 and would itself
  // be the first evicted.
  if (!devices_.count(requester)) makeRoom(now);
  Count& own = devices_[requester];
  own.fail(now);
  // Read before fail(), which may start a lock: one already running stays even when too few
  // devices are still remembered.
  const bool globalWasLocked = global_.locked(now);
  global_.fail(now);
  // Guesses from fewer devices are their own devices' business.
  if (failingDevices(now) < kGlobalRequesters && !globalWasLocked) global_.lockedUntil.reset();
  if (global_.locked(now))
    latest_ = Notice{requester, Lock::global, *global_.lockedUntil, global_.failures};
  else if (own.locked(now))
    latest_ = Notice{requester, Lock::device, *own.lockedUntil, own.failures};
}

void ProofFailures::recordSuccess(const std::string& requester) {
  devices_.erase(requester);
  global_ = Count{};
  // Any success clears the global count, so a global notice goes with it, whoever caused it.
  if (latest_ && (latest_->kind == Lock::global || latest_->requester == requester)) latest_.reset();
}

std::optional<ProofFailures::Notice> ProofFailures::latestLock(const DateTime& now) const {
  if (!latest_ || latest_->until.micros() <= now.micros()) return std::nullopt;
  return latest_;
}

std::size_t ProofFailures::failingDevices(const DateTime& now) const {
  return static_cast<std::size_t>(
      std::count_if(devices_.begin(), devices_.end(), [&](const auto& d) { return d.second.remembered(now); }));
}

std::int64_t ProofFailures::globalCount(const DateTime& now) const {
  return global_.remembered(now) ? global_.failures : 0;
}

void ProofFailures::restoreGlobal(std::int64_t count, const DateTime& now) {
  global_ = Count{};
  if (count <= 0) return;
  // The next failure counts on from here: a restored 4 becomes 5.
  global_.failures = count;
  global_.forgetAtMicros = now.micros() + microsOf(kMemory);
}

void ProofFailures::makeRoom(const DateTime& now) {
  if (devices_.size() < kMaxDevices) return;
  std::erase_if(devices_, [&](const auto& entry) { return !entry.second.remembered(now); });
  if (devices_.size() < kMaxDevices) return;
  auto first = std::min_element(devices_.begin(), devices_.end(), [](const auto& a, const auto& b) {
    return a.second.forgetAtMicros < b.second.forgetAtMicros;
  });
  devices_.erase(first);
}

}  // namespace vx
