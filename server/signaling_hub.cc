// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/signaling_hub.h"

#include <algorithm>

#include "base/date_time.h"
#include "base/json_read.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "server/address_key.h"
#include "server/local_signaling_state.h"
#include "server/sqlite_statement.h"

namespace vx::server {

namespace {

std::string tag(ConnId id) { return "#" + std::to_string(id); }

// Frames of one socket waiting for the shared state's answer to an earlier one.
constexpr std::size_t kMaxWaitingFrames = 256;

// How often idle connections and stale requests are looked for: often enough
// that a time-out is late by at most a quarter of itself.
Duration sweepPeriod(std::chrono::milliseconds idle) {
  return std::clamp<Duration>(std::chrono::duration_cast<Duration>(idle / 4), Duration(50), Duration(1000));
}

}  // namespace

SignalingHub::SignalingHub(DeviceStore& store, SignalingLimits limits, IceServers ice, SignalingState* shared)
    : store_(store),
      limits_(limits),
      ice_(std::move(ice)),
      state_(shared),
      // A burst of two seconds' worth: a session start sends its ICE
      // candidates in a quick run.
      frameLimiter_(limits.messagesPerSecond * 2, std::chrono::seconds(2)),
      openSockets_(limits.socketsPerAddress) {
  if (!state_) {
    ownState_ = std::make_unique<LocalSignalingState>(
        limits_, [this](const std::string& vxId) { return online_.count(vxId) > 0; });
    state_ = ownState_.get();
  }
  listenToOtherNodes();
  sweepTimer_ = Timer::periodic(sweepPeriod(limits_.idleTimeout), [this] { sweep(); });
  retentionTimer_ = Timer::periodic(limits_.retentionSweep, [this] {
    try {
      removeAbsentDevices();
    } catch (const StoreError& e) {
      log(LogLevel::kError, "signaling storage error: " + std::string(e.what()));
    }
  });
}

SignalingHub::~SignalingHub() {
  dispose();
  state_->listen({});
  // Handlers still waiting on the shared state end quietly when it answers.
  lifetime_.end();
}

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
    log(LogLevel::kWarning,
        "connection refused: " + tag(c.id) + " from " + c.address + " (too many sockets from this address)");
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

bool SignalingHub::isOnline(const std::string& vxId) {
  if (online_.count(vxId)) return true;
  try {
    return state_->onlineElsewhereNow(vxId);
  } catch (const StoreError& e) {
    log(LogLevel::kError, "signaling storage error: " + std::string(e.what()));
    return false;
  }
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
    log(LogLevel::kWarning, "connection over message rate: " + tag(c.id) + (c.vxId.empty() ? "" : " " + c.vxId));
    drop(c.id, close_code::kPolicy, "message rate exceeded", Leave::kAnnounce);
  }
  return false;
}

void SignalingHub::receiveText(ConnId id, std::string_view text) {
  Connection* c = find(id);
  if (!c || !admitFrame(*c)) return;
  enqueue(*c, std::string(text));
}

void SignalingHub::receiveBinary(ConnId id) {
  Connection* c = find(id);
  if (!c || !admitFrame(*c)) return;
  enqueue(*c, std::nullopt);
}

void SignalingHub::enqueue(Connection& c, std::optional<std::string> text) {
  // The message rate admitted it; while the shared state is slow to answer,
  // frames wait here, at most kMaxWaitingFrames (more are dropped, counted).
  if (c.inbox.size() >= kMaxWaitingFrames) {
    ++counters_.rejectedFrames;
    return;
  }
  c.inbox.push_back(std::move(text));
  if (!c.draining) spawn(drain(c.id), "signaling frame failed: ");
}

Task<void> SignalingHub::drain(ConnId id) {
  WeakToken alive = lifetime_.token();
  find(id)->draining = true;
  // One frame after the other: while a handler waits for the shared state,
  // later frames of the same socket wait too, so that every answer to a
  // device comes in the order of its frames. With the state in memory
  // nothing waits and this loop ends before receiveText returns.
  for (;;) {
    Connection* c = find(id);
    if (!c) co_return;
    if (c->inbox.empty()) {
      c->draining = false;
      co_return;
    }
    std::optional<std::string> text = std::move(c->inbox.front());
    c->inbox.pop_front();
    Task<void> step = handleFrame(id, std::move(text));
    try {
      co_await step;
    } catch (const std::exception& e) {
      if (!alive.alive()) co_return;
      log(LogLevel::kWarning, "signaling frame failed: " + std::string(e.what()));
    }
    if (!alive.alive()) co_return;
  }
}

Task<void> SignalingHub::handleFrame(ConnId id, std::optional<std::string> text) {
  Connection* c = find(id);
  if (!c) co_return;
  if (!text) {
    sendError(*c, std::nullopt, "bad_request", "binary frames are not part of the protocol");
    co_return;
  }
  Json msg;
  try {
    // Bounded while parsing: a frame of nested arrays is refused, not recursed into.
    msg = parseJson(*text);
  } catch (const JsonLimitError& e) {
    sendError(*c, std::nullopt, "bad_request", e.what());
    co_return;
  } catch (const JsonDecodeError&) {
    msg = Json();  // not JSON: answered below like any frame that is not an object
  }
  if (!msg.is_object()) {
    sendError(*c, std::nullopt, "bad_request", "a frame must be one JSON object");
    co_return;
  }
  auto t = msg.find("t");
  if (t == msg.end() || !t->is_string()) {
    sendError(*c, std::nullopt, "bad_request", "the message type \"t\" must be a string");
    co_return;
  }
  const std::string type = t->get<std::string>();
  if (c->vxId.empty() && type != "register") {
    sendError(*c, std::nullopt, "not_registered", "register first");
    co_return;
  }
  Task<void> handled = dispatch(id, msg, type);
  co_await handled;
}

Task<void> SignalingHub::dispatch(ConnId id, const Json& msg, const std::string& type) {
  WeakToken alive = lifetime_.token();
  // The request id, when the frame carries a readable one, so that an error
  // about a request names it.
  std::optional<std::string> req;
  if (auto r = msg.find("req"); r != msg.end() && r->is_string()) req = r->get<std::string>();
  std::optional<std::string> failure;
  std::string failureCode;
  try {
    // Every message is read with the protocol's record: a wrongly typed key
    // is a JsonDecodeError, answered "bad_request" below.
    if (type == RegisterMessage::type) {
      co_await onRegister(id, RegisterMessage::fromJson(msg));
    } else if (type == PingMessage::type) {
      onPing(*find(id));
    } else if (type == PresenceSubMessage::type) {
      co_await onPresenceSub(id, PresenceSubMessage::fromJson(msg));
    } else if (type == ConnectMessage::type) {
      co_await onConnect(id, ConnectMessage::fromJson(msg));
    } else if (type == AnswerMessage::type) {
      co_await onAnswer(id, AnswerMessage::fromJson(msg), SignalingWire::relay(msg, type));
    } else if (type == SdpMessage::type) {
      SdpMessage sdp = SdpMessage::fromJson(msg);
      co_await onPeerRelay(id, std::move(sdp.req), std::move(sdp.to), type, SignalingWire::relay(msg, type));
    } else if (type == IceMessage::type) {
      IceMessage ice = IceMessage::fromJson(msg);
      co_await onPeerRelay(id, std::move(ice.req), std::move(ice.to), type, SignalingWire::relay(msg, type));
    } else if (type == ByeMessage::type) {
      ByeMessage bye = ByeMessage::fromJson(msg);
      co_await onPeerRelay(id, std::move(bye.req), std::move(bye.to), type, SignalingWire::relay(msg, type));
    } else if (type == LinkCodeRequestMessage::type) {
      co_await onLinkCodeRequest(id, LinkCodeRequestMessage::fromJson(msg));
    } else {
      sendError(*find(id), req, "bad_request", "unknown message type");
    }
  } catch (const JsonDecodeError& e) {
    failureCode = "bad_request";
    failure = e.what();
  } catch (const StoreError& e) {
    failureCode = "internal";
    failure = e.what();
  }
  if (!failure || !alive.alive()) co_return;
  if (failureCode == "internal") {
    log(LogLevel::kError, "signaling storage error: " + *failure);
    failure = "storage failure";
  }
  if (Connection* still = find(id)) sendError(*still, req, failureCode, *failure);
}

void SignalingHub::sendError(Connection& c, const std::optional<std::string>& req, const std::string& code,
                             const std::string& message, std::int64_t retryAfter) {
  ++counters_.rejectedFrames;
  c.peer->send(SignalingMessage(ErrorMessage(code, message, retryAfter, req)).encode());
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
    log(LogLevel::kError, "signaling storage error: " + std::string(e.what()));
  }
  // A replacing socket has taken the device's place in the shared state
  // already; a stopping node gives up all its devices at once.
  if (leave == Leave::kAnnounce) spawn(releaseDevice(vxId, c.id, now, true), "signaling release failed: ");
}

Task<void> SignalingHub::releaseDevice(std::string vxId, ConnId conn, std::int64_t at, bool announceOffline) {
  WeakToken alive = lifetime_.token();
  const bool wasHolder = co_await state_->release(vxId, conn, at, announceOffline);
  // Not the holder any more: the device registered on another node, and is
  // online there.
  if (!alive.alive() || !wasHolder || !announceOffline || online_.count(vxId)) co_return;
  announce(vxId, false, at);
}

void SignalingHub::announce(const std::string& vxId, bool online, std::int64_t lastSeenMillis) {
  const auto watchers = presence_.watchersOf(vxId);
  if (watchers.empty()) return;
  const std::string frame =
      SignalingMessage(PresenceMessage{{PresenceItem{vxId, online, DateTime::fromMillis(lastSeenMillis, true)}}})
          .encode();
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
  state_->sweep();
  frameLimiter_.prune();
}

std::size_t SignalingHub::removeAbsentDevices() {
  constexpr std::size_t kBatch = 1000;  // per transaction; the next sweep takes the rest
  const std::int64_t cutoff =
      nowWallMillis() - std::chrono::duration_cast<std::chrono::milliseconds>(limits_.deviceRetention).count();
  const auto removed =
      store_.removeAbsentSince(cutoff, kBatch, [this](const std::string& vxId) { return isOnline(vxId); });
  if (removed.empty()) return 0;
  state_->forgetDevices(removed);
  log("devices removed after " + std::to_string(limits_.deviceRetention.count() / 24) +
      " days away: " + std::to_string(removed.size()));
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
  for (ConnId id : ids) drop(id, close_code::kGoingAway, "server shutting down", Leave::kShutdown);
  state_->leave();
}

SignalingStats SignalingHub::stats() const {
  SignalingStats s = counters_;
  s.connections = conns_.size();
  s.onlineDevices = online_.size();
  s.knownRequests = state_->knownRequests();
  return s;
}

}  // namespace vx::server
