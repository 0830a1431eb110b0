// SPDX-License-Identifier: GPL-3.0-or-later
// SignalingHub, continued: what other nodes tell this one through the shared
// signaling state: frames for devices of this node, devices that registered
// elsewhere, presence changes, trust changes, nodes that ended without a
// word, and the loss of the shared state itself.
#include "base/log.h"
#include "server/signaling_hub.h"
#include "server/sqlite_statement.h"

namespace vx::server {

void SignalingHub::listenToOtherNodes() {
  SignalingState::Events events;
  events.deliver = [this](const std::string& vxId, const std::string& frame) { deliver(vxId, frame); };
  events.replaced = [this](const std::string& vxId, ConnId conn) { onReplacedElsewhere(vxId, conn); };
  events.presence = [this](const PresenceItem& e) {
    // A device of this node is never reported from elsewhere; a stale report
    // racing its registration here must not contradict it.
    if (!online_.count(e.vxId)) announce(e.vxId, e.online, e.lastSeen ? e.lastSeen->millis() : 0);
  };
  events.trustChanged = [this](const std::string& vxId) { refreshLocalTrust(vxId); };
  events.lost = [this](const std::vector<std::string>& vxIds, std::int64_t at) { onDevicesLost(vxIds, at); };
  events.unavailable = [this] { onStateUnavailable(); };
  state_->listen(std::move(events));
}

void SignalingHub::onReplacedElsewhere(const std::string& vxId, ConnId conn) {
  auto it = online_.find(vxId);
  if (it == online_.end() || it->second != conn) return;
  log("connection replaced: #" + std::to_string(conn) + " " + vxId + " by another node");
  drop(conn, close_code::kReplaced, "device registered on another connection", Leave::kReplaced);
}

void SignalingHub::onDevicesLost(const std::vector<std::string>& vxIds, std::int64_t at) {
  for (const auto& vxId : vxIds) {
    if (online_.count(vxId)) continue;
    try {
      store_.setLastSeen(vxId, at);
    } catch (const StoreError& e) {
      log(LogLevel::kError, "signaling storage error: " + std::string(e.what()));
    }
    announce(vxId, false, at);
  }
}

void SignalingHub::onStateUnavailable() {
  // Without the shared state this node can neither route nor be found: its
  // devices reconnect, through the load balancer, to a node that can.
  std::vector<ConnId> ids;
  for (const auto& [id, c] : conns_) ids.push_back(id);
  if (!ids.empty()) log("closing " + std::to_string(ids.size()) + " connections: signaling state unavailable");
  for (ConnId id : ids) drop(id, close_code::kTryAgainLater, "signaling state unavailable", Leave::kShutdown);
}

}  // namespace vx::server
