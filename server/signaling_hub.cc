#include "server/signaling_hub.h"

#include <algorithm>

#include "app/core/log.h"
#include "app/core/scheduler.h"
#include "app/models/json_read.h"
#include "server/address_key.h"
#include "server/sqlite_statement.h"

namespace vx::server {

namespace {

std::string tag(ConnId id) { return "#" + std::to_string(id); }

// How often idle connections and stale requests are looked for: often enough
// that a time-out is late by at most a quarter of itself.
Duration sweepPeriod(std::chrono::milliseconds idle) {
  return std::clamp<Duration>(std::chrono::duration_cast<Duration>(idle / 4), Duration(50), Duration(1000));
}

}  // namespace

SignalingHub::SignalingHub(DeviceStore& store, SignalingLimits limits, IceServers ice)
    : store_(store),
      limits_(limits),
      ice_(std::move(ice)),
      requests_(limits.pendingRequestLifetime, limits.sessionRequestLifetime),
      connectLimiter_(limits.connectsPerMinute, std::chrono::minutes(1)),
      hostLimiter_(limits.requestsPerHostPerMinute, std::chrono::minutes(1)),
      // A burst of two seconds' worth: a session start sends its ICE
      // candidates in a quick run.
      frameLimiter_(limits.messagesPerSecond * 2, std::chrono::seconds(2)),
      newDeviceLimiter_(limits.newDevicesPerAddressPerHour, std::chrono::hours(1)),
      openSockets_(limits.socketsPerAddress) {
  sweepTimer_ = Timer::periodic(sweepPeriod(limits_.idleTimeout), [this] { sweep(); });
  retentionTimer_ = Timer::periodic(limits_.retentionSweep, [this] {
    try {
      removeAbsentDevices();
    } catch (const StoreError& e) {
      log("signaling storage error: " + std::string(e.what()));
    }
  });
}

SignalingHub::~SignalingHub() { dispose(); }

ConnId SignalingHub::open(std::shared_ptr<SignalingPeer> peer) {
  Connection c;
  c.id = nextId_++;
  c.address = peer->remoteAddress();
  c.peer = std::move(peer);
  c.lastFrameMicros = nowMonotonicMicros();
  if (disposed_) {
    c.peer->close(close_code::kGoingAway, "server shutting down");
    return c.id;
  }
  if (!openSockets_.tryAdd(addressKey(c.address))) {
    // One address (or one IPv6 /64) holding this many sockets is a flood,
    // not a household; its further sockets cost no more than this.
    log("connection refused: " + tag(c.id) + " from " + c.address + " (too many sockets from this address)");
    c.peer->close(close_code::kPolicy, "too many connections from this address");
    return c.id;
  }
  log("connection opened: " + tag(c.id) + " from " + c.address);
  const ConnId id = c.id;
  conns_.emplace(id, std::move(c));
  return id;
}

SignalingHub::Connection* SignalingHub::find(ConnId id) {
  auto it = conns_.find(id);
  return it == conns_.end() ? nullptr : &it->second;
}

std::optional<ConnId> SignalingHub::connectionOf(const std::string& vxId) const {
  auto it = online_.find(vxId);
  if (it == online_.end()) return std::nullopt;
  return it->second;
}

bool SignalingHub::admitFrame(Connection& c) {
  c.lastFrameMicros = nowMonotonicMicros();
  auto wait = frameLimiter_.acquire(std::to_string(c.id));
  if (!wait) {
    c.droppedInARow = 0;
    return true;
  }
  // Throttle first: tell the sender once, drop quietly after that; a sender
  // that keeps going for another full burst is cut off.
  ++c.droppedInARow;
  if (c.droppedInARow == 1) {
    sendError(c, std::nullopt, "rate_limited", "too many messages", RateLimiter::retryAfterSeconds(*wait));
    return false;
  }
  ++counters_.rejectedFrames;
  if (c.droppedInARow > limits_.messagesPerSecond * 2) {
    log("connection over message rate: " + tag(c.id) + (c.vxId.empty() ? "" : " " + c.vxId));
    drop(c.id, close_code::kPolicy, "message rate exceeded", Leave::kAnnounce);
  }
  return false;
}

void SignalingHub::receiveText(ConnId id, std::string_view text) {
  Connection* c = find(id);
  if (!c || !admitFrame(*c)) return;
  Json msg;
  try {
    // Bounded while parsing: a frame of nested arrays is refused, not recursed into.
    msg = parseJson(text);
  } catch (const JsonLimitError& e) {
    sendError(*c, std::nullopt, "bad_request", e.what());
    return;
  } catch (const JsonDecodeError&) {
    msg = Json();  // not JSON: answered below like any frame that is not an object
  }
  if (!msg.is_object()) {
    sendError(*c, std::nullopt, "bad_request", "a frame must be one JSON object");
    return;
  }
  auto t = msg.find("t");
  if (t == msg.end() || !t->is_string()) {
    sendError(*c, std::nullopt, "bad_request", "the message type \"t\" must be a string");
    return;
  }
  const std::string type = t->get<std::string>();
  if (c->vxId.empty() && type != "register") {
    sendError(*c, std::nullopt, "not_registered", "register first");
    return;
  }
  dispatch(*c, msg, type);
}

void SignalingHub::receiveBinary(ConnId id) {
  Connection* c = find(id);
  if (!c || !admitFrame(*c)) return;
  sendError(*c, std::nullopt, "bad_request", "binary frames are not part of the protocol");
}

void SignalingHub::dispatch(Connection& c, const Json& msg, const std::string& type) {
  // The request id, when the frame carries a readable one, so that an error
  // about a request names it.
  std::optional<std::string> req;
  if (auto r = msg.find("req"); r != msg.end() && r->is_string()) req = r->get<std::string>();
  const ConnId id = c.id;
  try {
    if (type == "register") {
      onRegister(c, msg);
    } else if (type == "ping") {
      onPing(c);
    } else if (type == "presence_sub") {
      onPresenceSub(c, msg);
    } else if (type == "connect") {
      onConnect(c, msg);
    } else if (type == "answer") {
      onAnswer(c, msg);
    } else if (type == "sdp" || type == "ice" || type == "bye") {
      onPeerRelay(c, msg, type);
    } else if (type == "link_code_request") {
      onLinkCodeRequest(c, msg);
    } else {
      sendError(c, req, "bad_request", "unknown message type");
    }
  } catch (const JsonDecodeError& e) {
    if (Connection* still = find(id)) sendError(*still, req, "bad_request", e.what());
  } catch (const StoreError& e) {
    log("signaling storage error: " + std::string(e.what()));
    if (Connection* still = find(id)) sendError(*still, req, "internal", "storage failure");
  }
}

void SignalingHub::sendError(Connection& c, const std::optional<std::string>& req, const std::string& code,
                             const std::string& message, std::int64_t retryAfter) {
  ++counters_.rejectedFrames;
  c.peer->send(SignalingWire::error(req, code, message, retryAfter));
}

void SignalingHub::closed(ConnId id, int code, const std::string& why) {
  Connection* c = find(id);
  if (!c) return;  // the hub closed it itself and already forgot it
  log("connection closed: " + tag(id) + (c->vxId.empty() ? "" : " " + c->vxId) + " (" + why + ", code " +
      std::to_string(code) + ")");
  unbindDevice(*c, Leave::kAnnounce);
  presence_.remove(id);
  openSockets_.remove(addressKey(c->address));
  conns_.erase(id);
}

void SignalingHub::drop(ConnId id, int code, const std::string& reason, Leave leave) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  unbindDevice(it->second, leave);
  presence_.remove(id);
  openSockets_.remove(addressKey(it->second.address));
  auto peer = std::move(it->second.peer);
  conns_.erase(it);
  peer->close(code, reason);
}

void SignalingHub::unbindDevice(Connection& c, Leave leave) {
  if (c.vxId.empty()) return;
  const std::string vxId = std::exchange(c.vxId, {});
  c.tokenHash.clear();
  c.pubkey.clear();
  auto it = online_.find(vxId);
  if (it == online_.end() || it->second != c.id) return;
  online_.erase(it);
  const std::int64_t now = nowWallMillis();
  try {
    store_.setLastSeen(vxId, now);
  } catch (const StoreError& e) {
    log("signaling storage error: " + std::string(e.what()));
  }
  if (leave == Leave::kAnnounce) announce(vxId, false, now);
}

void SignalingHub::announce(const std::string& vxId, bool online, std::int64_t lastSeenMillis) {
  const auto watchers = presence_.watchersOf(vxId);
  if (watchers.empty()) return;
  const std::string frame = SignalingWire::presence({PresenceEntry{vxId, online, lastSeenMillis}});
  for (ConnId w : watchers) {
    if (Connection* c = find(w)) c->peer->send(frame);
  }
}

void SignalingHub::sweep() {
  const std::int64_t now = nowMonotonicMicros();
  const std::int64_t idleMicros = limits_.idleTimeout.count() * 1000;
  std::vector<ConnId> idle;
  for (const auto& [id, c] : conns_) {
    if (now - c.lastFrameMicros >= idleMicros) idle.push_back(id);
  }
  for (ConnId id : idle) {
    const Connection* c = find(id);
    log("connection timed out: " + tag(id) + (c->vxId.empty() ? "" : " " + c->vxId));
    drop(id, close_code::kIdle, "idle timeout", Leave::kAnnounce);
  }
  renewIceCredentials();
  requests_.sweep();
  connectLimiter_.prune();
  hostLimiter_.prune();
  frameLimiter_.prune();
  newDeviceLimiter_.prune();
}

std::size_t SignalingHub::removeAbsentDevices() {
  constexpr std::size_t kBatch = 1000;  // per transaction; the next sweep takes the rest
  const std::int64_t cutoff =
      nowWallMillis() - std::chrono::duration_cast<std::chrono::milliseconds>(limits_.deviceRetention).count();
  const auto removed = store_.removeAbsentSince(cutoff, kBatch, [this](const std::string& vxId) {
    return online_.count(vxId) > 0;
  });
  if (removed.empty()) return 0;
  for (const auto& vxId : removed) sessionGivers_.erase(vxId);
  log("devices removed after " + std::to_string(limits_.deviceRetention.count() / 24) + " days away: " +
      std::to_string(removed.size()));
  if (devicesRemoved_) devicesRemoved_(removed);
  return removed.size();
}

void SignalingHub::renewIceCredentials() {
  const std::int64_t now = nowWallMillis();
  for (auto& [id, c] : conns_) {
    if (c.vxId.empty() || !c.iceRenewAtMillis || now < *c.iceRenewAtMillis) continue;
    // A new "registered" with an empty "device_token" (the device keeps its
    // own) carries fresh credentials before the old ones expire.
    sendRegistered(c, "");
    log("registration updated: " + tag(id) + " " + c.vxId + " (relay credentials renewed)");
  }
}

void SignalingHub::dispose() {
  if (disposed_) return;
  disposed_ = true;
  sweepTimer_.cancel();
  retentionTimer_.cancel();
  std::vector<ConnId> ids;
  for (const auto& [id, c] : conns_) ids.push_back(id);
  for (ConnId id : ids) drop(id, close_code::kGoingAway, "server shutting down", Leave::kSilent);
}

SignalingStats SignalingHub::stats() const {
  SignalingStats s = counters_;
  s.connections = conns_.size();
  s.onlineDevices = online_.size();
  s.knownRequests = requests_.size();
  return s;
}

}  // namespace vx::server
