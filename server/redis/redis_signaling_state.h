// SPDX-License-Identifier: GPL-3.0-or-later
// RedisSignalingState: the signaling state that several nodes share through
// Redis (--redis). Each message that concerns another device is one script
// run in Redis (see redis_scripts.h), sent without waiting on the main loop;
// frames for devices on other nodes travel over Redis pub/sub to the node
// that holds their socket. Each node beats a heartbeat key with a short
// lifetime; a device held by a node whose heartbeat expired counts as
// offline, and a surviving node announces those devices gone. A node that
// loses Redis (or finds its own heartbeat expired) reports `unavailable`,
// so that its devices come back through another node, and starts again
// under a new node id once Redis answers. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "base/lifetime.h"
#include "base/timer.h"
#include "server/redis/redis_connection.h"
#include "server/redis/redis_scripts.h"
#include "server/redis/redis_sync.h"
#include "server/server_config.h"
#include "server/signaling_state.h"

namespace vx::server {

class RedisSignalingState : public SignalingState {
 public:
  static constexpr std::chrono::milliseconds kBeat{1000};
  static constexpr std::chrono::milliseconds kNodeLifetime{10000};

  // Throws std::invalid_argument for a bad URL, StoreError when Redis cannot
  // be reached.
  RedisSignalingState(const std::string& url, const SignalingLimits& limits);
  ~RedisSignalingState() override;

  void listen(Events events) override { events_ = std::move(events); }
  Task<std::optional<std::int64_t>> admitNewDevice(const std::string& addressKey) override;
  Task<bool> claim(const std::string& vxId, ConnId conn, std::int64_t nowMillis) override;
  Task<bool> release(const std::string& vxId, ConnId conn, std::int64_t nowMillis, bool announce) override;
  Task<std::vector<bool>> onlineElsewhere(const std::vector<std::string>& vxIds) override;
  bool onlineElsewhereNow(const std::string& vxId) override;
  Task<ConnectOutcome> connect(const ConnectAttempt& attempt) override;
  Task<Routed> answer(const std::string& req, const std::string& hostId, bool accepted,
                      const std::string& frame) override;
  Task<Delivery> relay(const std::string& req, const std::string& fromId, const std::string& to,
                       const std::string& type, const std::string& frame) override;
  void forwardTrustChange(const std::string& vxId) override;
  Task<std::vector<std::string>> sessionGivers(const std::string& clientId) override;
  void forgetDevices(const std::vector<std::string>& vxIds) override;
  Task<std::optional<std::string>> issueLinkCode(const std::string& req, const std::string& hostId) override;
  std::optional<std::string> redeemLinkCode(const std::string& code) override;
  void leave() override;
  void sweep() override {}
  std::size_t knownRequests() const override { return 0; }

 private:
  void start();
  void lose(const std::string& why);
  void beat();
  Task<void> beatOnce(std::vector<std::string> argv);
  Task<RedisReply> eval(const redis_scripts::Script& script, std::vector<std::string> args);
  void evalQuietly(const redis_scripts::Script& script, std::vector<std::string> args);
  void onNodeMessage(const std::string& payload);
  void onPresence(const std::string& payload);

  RedisAddress address_;
  SignalingLimits limits_;
  std::string nodeId_;
  Events events_;
  std::unique_ptr<RedisConnection> commands_;
  std::unique_ptr<RedisConnection> subscriber_;
  RedisSync sync_;
  bool firstBeat_ = true;
  bool left_ = false;
  Timer beatTimer_;
  Lifetime lifetime_;
};

}  // namespace vx::server
