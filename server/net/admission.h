// SPDX-License-Identifier: GPL-3.0-or-later
// Admission: which accepted TCP connections the network core keeps, decided
// at accept before a byte is read. One address (an IPv6 address counted with
// its /64) may hold a bounded number of connections and open new ones at a
// bounded rate; the whole server keeps under its descriptor budget, and the
// last places of that budget go only to addresses holding few connections
// (a health probe, a device coming back), so that one crowded address never
// takes the last descriptor. A kept connection holds a Ticket until its
// session ends. Any network thread (locked).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/server_config.h"

namespace vx::server {

// The limits with every derived value filled in.
struct AdmissionLimits {
  std::size_t perAddress = 0;
  int ratePerAddressPerMinute = 1;
  std::size_t total = 0;
  std::size_t reserve = 0;  // of total, only for addresses holding fewer than fewConnections
  std::size_t fewConnections = 0;

  // config's values; a total of 0 becomes budget, a reserve of 0 an eighth
  // of the total.
  static AdmissionLimits from(const ConnectionLimits& config, std::size_t budget);
};

class Admission : public std::enable_shared_from_this<Admission> {
 public:
  using Clock = std::chrono::steady_clock;

  // Holds one connection's place; gives it back when destroyed.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(std::shared_ptr<Admission> owner, std::string key) : owner_(std::move(owner)), key_(std::move(key)) {}
    Ticket(Ticket&& other) noexcept = default;
    Ticket& operator=(Ticket&& other) noexcept;
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    ~Ticket();

   private:
    std::shared_ptr<Admission> owner_;
    std::string key_;
  };

  enum class Refusal { kNone, kAddressFull, kAddressRate, kServerFull };

  static std::shared_ptr<Admission> create(AdmissionLimits limits) {
    return std::shared_ptr<Admission>(new Admission(limits));
  }

  // A ticket for a connection from key, or the reason it is refused (the
  // ticket is then empty). now: for tests; the steady clock otherwise.
  Ticket admit(const std::string& key, Refusal* refusal, Clock::time_point now = Clock::now());

  std::size_t open() const;
  std::size_t openFrom(const std::string& key) const;
  std::uint64_t refused() const;
  const AdmissionLimits& limits() const { return limits_; }

 private:
  explicit Admission(AdmissionLimits limits);
  void release(const std::string& key);
  bool rateAllows(const std::string& key, std::int64_t nowMicros);

  const AdmissionLimits limits_;
  const std::int64_t intervalMicros_;   // one connection's share of a minute
  const std::int64_t toleranceMicros_;  // a minute's burst
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::size_t> open_;
  // Theoretical arrival time of the next connection per key (cell rate).
  std::unordered_map<std::string, std::int64_t> tat_;
  std::size_t total_ = 0;
  std::uint64_t refused_ = 0;
  std::int64_t lastPrune_ = 0;
};

// The descriptor budget: the process's open-file limit less what files,
// the database, the event loop and logging need besides sockets.
std::size_t connectionBudgetFromFileLimit();

}  // namespace vx::server
