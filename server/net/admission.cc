// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/net/admission.h"

#include <sys/resource.h>

#include <algorithm>

namespace vx::server {

namespace {

// Counts open connections per key and in total, and gives each admitted one a move-only Ticket.
// admit() books the place; destroying or overwriting the ticket gives it back through release().
// Tickets share ownership of the Admission, so the counters outlive every connection still counted
// in them.
constexpr std::int64_t kMinuteMicros = 60'000'000;
// Descriptors left for everything but sockets.
constexpr std::size_t kOtherDescriptors = 96;

}  // namespace

AdmissionLimits AdmissionLimits::from(const ConnectionLimits& config, std::size_t budget) {
  AdmissionLimits out;
  out.perAddress = config.perAddress;
  out.ratePerAddressPerMinute = config.ratePerAddressPerMinute;
  out.total = config.total ? config.total : budget;
  // A total of 800 with no configured reserve keeps 100 places back.
  out.reserve = config.reserve ? std::min(config.reserve, out.total) : out.total / 8;
  out.fewConnections = config.fewConnections;
  return out;
}

Admission::Ticket& Admission::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    // The place held so far is returned before the new one is taken over.
    if (owner_) owner_->release(key_);
    owner_ = std::move(other.owner_);
    key_ = std::move(other.key_);
  }
  return *this;
}

Admission::Ticket::~Ticket() {
  if (owner_) owner_->release(key_);
}

Admission::Admission(AdmissionLimits limits)
    : limits_(limits),
      intervalMicros_(kMinuteMicros / std::max(1, limits.ratePerAddressPerMinute)),
      toleranceMicros_(kMinuteMicros - kMinuteMicros / std::max(1, limits.ratePerAddressPerMinute)) {}

Admission::Ticket Admission::admit(const std::string& key, Refusal* refusal, Clock::time_point now) {
  const std::int64_t nowMicros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  Refusal why = Refusal::kNone;
  {
    // Checks and booking share one lock, so two threads cannot both take the last place. The rate
    // is asked last because rateAllows() spends it: a connection refused for lack of room costs
    // none.
    std::lock_guard lock(mutex_);
    auto it = open_.find(key);
    const std::size_t held = it == open_.end() ? 0 : it->second;
    // With total 800 and reserve 100, keys holding fewConnections or more are refused from 700
    // open connections on. The min keeps the unsigned subtraction below from wrapping.
    const std::size_t reserve = std::min(limits_.reserve, limits_.total);
    if (held >= limits_.perAddress) {
      why = Refusal::kAddressFull;
    } else if (total_ >= limits_.total || (total_ >= limits_.total - reserve && held >= limits_.fewConnections)) {
      why = Refusal::kServerFull;
    } else if (!rateAllows(key, nowMicros)) {
      why = Refusal::kAddressRate;
    }
    if (why == Refusal::kNone) {
      ++open_[key];
      ++total_;
    } else {
      ++refused_;
    }
  }
  if (refusal) *refusal = why;
  if (why != Refusal::kNone) return {};
  return Ticket(shared_from_this(), key);
}

// Call with mutex_ held.
bool Admission::rateAllows(const std::string& key, std::int64_t nowMicros) {
  // Keys back at a full burst say nothing: forget them now and then, so that
  // addresses passing by leave no state behind.
  if (nowMicros - lastPrune_ > kMinuteMicros || tat_.size() > 65536) {
    lastPrune_ = nowMicros;
    std::erase_if(tat_, [nowMicros](const auto& kv) { return kv.second <= nowMicros; });
  }
  auto [it, fresh] = tat_.try_emplace(key, nowMicros);
  const std::int64_t tat = std::max(it->second, nowMicros);
  // At 60 per minute the interval is 1 s and the tolerance 59 s: 60 connections pass at once, the
  // 61st finds tat 60 s ahead and is refused, then one passes each second. A refusal leaves tat
  // unmoved.
  if (tat - nowMicros > toleranceMicros_) return false;
  it->second = tat + intervalMicros_;
  return true;
}

void Admission::release(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = open_.find(key);
  if (it == open_.end()) return;
  --total_;
  if (--it->second == 0) open_.erase(it);
}

std::size_t Admission::open() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::size_t Admission::openFrom(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = open_.find(key);
  return it == open_.end() ? 0 : it->second;
}

std::uint64_t Admission::refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

std::size_t connectionBudgetFromFileLimit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 1 << 20;
  const auto cur = static_cast<std::size_t>(lim.rlim_cur);
  // A limit of 1024 gives 928; a small one such as 100 is halved to 50.
  return cur > 2 * kOtherDescriptors ? cur - kOtherDescriptors : cur / 2;
}

}  // namespace vx::server
