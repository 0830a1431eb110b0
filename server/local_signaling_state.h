// SPDX-License-Identifier: GPL-3.0-or-later
// LocalSignalingState: the signaling state of a server that runs alone: the
// request table, the rate limiters, the session givers and the link codes
// in memory, every device either on this node or offline. Each operation completes before it returns, so the hub
// never waits on it. Main thread only.
#pragma once

#include <functional>
#include <set>
#include <unordered_map>

#include "server/link_codes.h"
#include "server/rate_limiter.h"
#include "server/request_table.h"
#include "server/server_config.h"
#include "server/signaling_state.h"

namespace vx::server {

class LocalSignalingState : public SignalingState {
 public:
  // onlineHere: whether a socket of this node speaks for a device.
  LocalSignalingState(const SignalingLimits& limits, std::function<bool(const std::string&)> onlineHere);

  void listen(Events) override {}
  Task<std::optional<std::int64_t>> admitNewDevice(const std::string& addressKey) override;
  Task<bool> claim(const std::string& vxId, ConnId conn, std::int64_t nowMillis) override;
  Task<bool> release(const std::string& vxId, ConnId conn, std::int64_t nowMillis, bool announce) override;
  Task<std::vector<bool>> onlineElsewhere(const std::vector<std::string>& vxIds) override;
  bool onlineElsewhereNow(const std::string&) override { return false; }
  Task<ConnectOutcome> connect(const ConnectAttempt& attempt) override;
  Task<Routed> answer(const std::string& req, const std::string& hostId, bool accepted,
                      const std::string& frame) override;
  Task<Delivery> relay(const std::string& req, const std::string& fromId, const std::string& to,
                       const std::string& type, const std::string& frame) override;
  void forwardTrustChange(const std::string&) override {}
  Task<std::vector<std::string>> sessionGivers(const std::string& clientId) override;
  void forgetDevices(const std::vector<std::string>& vxIds) override;
  Task<std::optional<std::string>> issueLinkCode(const std::string& req, const std::string& hostId) override;
  std::optional<std::string> redeemLinkCode(const std::string& code) override;
  void sweep() override;
  std::size_t knownRequests() const override { return requests_.size(); }

 private:
  Delivery deliverTo(const std::string& vxId) const;

  std::function<bool(const std::string&)> onlineHere_;
  RequestTable requests_;
  RateLimiter connectLimiter_;    // per sending device
  RateLimiter hostLimiter_;       // per receiving host
  RateLimiter newDeviceLimiter_;  // per address key (IPv6: /64)
  LinkCodes linkCodes_;
  // Client device -> hosts that accepted one of its requests (in memory,
  // at most kMaxSessionGivers each): they may be watched without an account.
  std::unordered_map<std::string, std::set<std::string>> sessionGivers_;
};

}  // namespace vx::server
