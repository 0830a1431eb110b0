// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/local_signaling_state.h"

#include "base/scheduler.h"

namespace vx::server {

// Answers the hub's questions from memory, with onlineHere_ as the one source of who is reachable.
// A request enters the table in connect(), is marked by answer(), carries frames through relay()
// until a "bye" removes it, and once accepted lets its host draw link codes. Accepted answers also
// feed the session givers. The methods are coroutines without a co_await, so no other call can
// interleave between a check and the change that relies on it.
LocalSignalingState::LocalSignalingState(const SignalingLimits& limits,
                                         std::function<bool(const std::string&)> onlineHere)
    : onlineHere_(std::move(onlineHere)),
      requests_(limits.pendingRequestLifetime, limits.sessionRequestLifetime),
      connectLimiter_(limits.connectsPerMinute, std::chrono::minutes(1)),
      hostLimiter_(limits.requestsPerHostPerMinute, std::chrono::minutes(1)),
      newDeviceLimiter_(limits.newDevicesPerAddressPerHour, std::chrono::hours(1)) {}

// No value means admitted; otherwise the result is the wait the limiter asks for.
Task<std::optional<std::int64_t>> LocalSignalingState::admitNewDevice(const std::string& addressKey) {
  auto wait = newDeviceLimiter_.acquire(addressKey);
  co_return wait ? std::optional<std::int64_t>(wait->count()) : std::nullopt;
}

// With one node there is no shared record of who holds a device, so claim() and release() store
// nothing and give fixed answers.
Task<bool> LocalSignalingState::claim(const std::string&, ConnId, std::int64_t) { co_return false; }

Task<bool> LocalSignalingState::release(const std::string&, ConnId, std::int64_t, bool) { co_return true; }

Task<std::vector<bool>> LocalSignalingState::onlineElsewhere(const std::vector<std::string>& vxIds) {
  co_return std::vector<bool>(vxIds.size(), false);
}

Delivery LocalSignalingState::deliverTo(const std::string& vxId) const {
  return onlineHere_(vxId) ? Delivery::kHere : Delivery::kOffline;
}

Task<ConnectOutcome> LocalSignalingState::connect(const ConnectAttempt& a) {
  // The order of the checks matters. An offline host spends none of its own budget, while an
  // attempt refused for trust does spend it, because hostLimiter_ is asked first. The request is
  // added last, so a refused attempt leaves no entry in the table.
  ConnectOutcome out;
  // The sender's budget is spent by every attempt, so that nobody can probe
  // which IDs exist or are online faster than the limit.
  if (auto wait = connectLimiter_.acquire(a.clientId)) {
    out.kind = ConnectOutcome::kSenderLimited;
    out.waitMicros = wait->count();
  } else if (!onlineHere_(a.hostId)) {
    out.kind = ConnectOutcome::kHostOffline;
  } else if (auto hostWait = hostLimiter_.acquire(a.hostId)) {
    out.kind = ConnectOutcome::kHostLimited;
    out.waitMicros = hostWait->count();
  } else if (a.trustRefused) {
    out.kind = ConnectOutcome::kNotTrusted;
  } else if (!requests_.add(a.req, a.clientId, a.hostId)) {
    out.kind = ConnectOutcome::kRequestInUse;
  } else {
    // The host was found online above and nothing has suspended since, so no second lookup is
    // needed.
    out.delivery = Delivery::kHere;
  }
  co_return out;
}

Task<Routed> LocalSignalingState::answer(const std::string& req, const std::string& hostId, bool accepted,
                                         const std::string&) {
  const RequestTable::Entry* entry = requests_.find(req);
  // Only the host a request reached may answer it.
  if (!entry || entry->hostId != hostId) co_return Routed{};
  // The client's ID is taken from the entry before answered() changes the table; the steps below
  // use only out.
  Routed out{Delivery::kOffline, entry->clientId};
  requests_.answered(req, accepted);
  if (accepted) {
    // The set is ordered by ID, so the one that makes room is the smallest ID, not the oldest. A
    // host already in the set pushes nobody out.
    auto& givers = sessionGivers_[out.vxId];
    // A bounded memory: past the bound another of them makes room.
    if (!givers.count(hostId) && givers.size() >= kMaxSessionGivers) givers.erase(givers.begin());
    givers.insert(hostId);
  }
  out.delivery = deliverTo(out.vxId);
  co_return out;
}

Task<Delivery> LocalSignalingState::relay(const std::string& req, const std::string& fromId, const std::string& to,
                                          const std::string& type, const std::string&) {
  const RequestTable::Entry* entry = requests_.find(req);
  // Stays empty when the request is unknown or fromId is neither of its devices; both cases end as
  // kDropped below.
  std::string other;
  if (entry) {
    if (fromId == entry->clientId) {
      other = entry->hostId;
    } else if (fromId == entry->hostId) {
      other = entry->clientId;
    }
  }
  // Either device of the request may write, and only to the other one.
  if (other.empty() || to != other) co_return Delivery::kDropped;
  // A "bye" ends the request but is itself still delivered; later frames under the same req find
  // no entry and are dropped. This is why other is a copy: it must outlast the removed entry.
  if (type == "bye") {
    requests_.remove(req);
  } else {
    requests_.touch(req);
  }
  co_return deliverTo(other);
}

Task<std::vector<std::string>> LocalSignalingState::sessionGivers(const std::string& clientId) {
  auto it = sessionGivers_.find(clientId);
  if (it == sessionGivers_.end()) co_return std::vector<std::string>{};
  co_return std::vector<std::string>(it->second.begin(), it->second.end());
}

void LocalSignalingState::forgetDevices(const std::vector<std::string>& vxIds) {
  for (const auto& vxId : vxIds) sessionGivers_.erase(vxId);
}

Task<std::optional<std::string>> LocalSignalingState::issueLinkCode(const std::string& req, const std::string& hostId) {
  const RequestTable::Entry* entry = requests_.find(req);
  // Only the host of a request it has accepted gets a code, so a pending or refused request yields
  // none.
  if (!entry || entry->hostId != hostId || !entry->accepted) co_return std::nullopt;
  // Issue and redeem must read the same clock, as the code's age is the difference of the two
  // readings.
  co_return linkCodes_.issue(hostId, nowWallMillis());
}

std::optional<std::string> LocalSignalingState::redeemLinkCode(const std::string& code) {
  return linkCodes_.redeem(code, nowWallMillis());
}

// Link codes are not swept here; issuing a new one drops those that have expired.
void LocalSignalingState::sweep() {
  requests_.sweep();
  connectLimiter_.prune();
  hostLimiter_.prune();
  newDeviceLimiter_.prune();
}

}  // namespace vx::server
