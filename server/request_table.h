// SPDX-License-Identifier: GPL-3.0-or-later
// RequestTable: the session requests the service knows, by "req". A request
// becomes known when its "connect" reached the host; from then on only its
// two devices may relay under it, each only to the other. An unanswered
// request is forgotten after a short lifetime, an accepted one after a long
// idle time or its "bye", a refused one at once. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace vx::server {

class RequestTable {
 public:
  struct Entry {
    std::string clientId;
    std::string hostId;
    bool accepted = false;
    std::int64_t expiresAtMicros = 0;
  };

  RequestTable(std::chrono::milliseconds pendingLifetime, std::chrono::milliseconds sessionLifetime);

  // Records a request. False when req is already known for another pair of
  // devices (a request ID cannot be taken over); the same pair renews it.
  bool add(const std::string& req, const std::string& clientId, const std::string& hostId);
  const Entry* find(const std::string& req) const;
  // The host answered: an acceptance keeps the request for the session, a
  // refusal ends it.
  void answered(const std::string& req, bool accepted);
  // Something was relayed under req: an accepted request lives on.
  void touch(const std::string& req);
  void remove(const std::string& req);
  // Forgets expired requests; returns how many.
  std::size_t sweep();
  std::size_t size() const { return entries_.size(); }

 private:
  std::int64_t pendingMicros_;
  std::int64_t sessionMicros_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace vx::server
