// SPDX-License-Identifier: GPL-3.0-or-later
// The message handlers of SignalingHub: registration, keep-alive, presence,
// session requests and the relays between the two devices of a request. Each
// gets the protocol's record for its message, decoded (and so type-checked)
// by the dispatcher.

#include <unordered_set>

#include "base/base64.h"
#include "base/date_time.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "protocol/vx_ids.h"
#include "server/address_key.h"
#include "server/device_tokens.h"
#include "server/link_codes.h"
#include "server/signaling_hub.h"
#include "server/sqlite_statement.h"

namespace vx::server {

namespace {

constexpr std::size_t kMaxRequestIdLength = 128;
constexpr int kIdAttempts = 32;

// Standard Base64 (with padding) of exactly 32 bytes.
bool isPublicKey(const std::string& text) {
  auto raw = base64::decodeStrict(text);
  return raw && raw->size() == 32;
}

}  // namespace

Task<void> SignalingHub::onRegister(ConnId id, RegisterMessage msg) {
  Connection* c = find(id);
  DeviceProfile p;
  p.pubkey = std::move(msg.pubkey);
  const std::string presented = msg.deviceToken.value_or("");
  p.name = std::move(msg.deviceName);
  p.platform = std::move(msg.platform);
  p.osVersion = std::move(msg.osVersion);
  p.appVersion = std::move(msg.appVersion);
  p.acceptsIncoming = msg.acceptsIncoming;
  p.hardwareId = std::move(msg.hardwareId);
  p.trustedOptIn = msg.trusted;
  if (!isPublicKey(p.pubkey)) {
    sendError(*c, std::nullopt, "bad_request", "pubkey must be the Base64 of a 32-byte public key");
    co_return;
  }

  const std::string presentedHash = presented.empty() ? std::string() : DeviceTokens::hash(presented);
  std::string vxId;
  std::string tokenHash;
  std::string replyToken;
  const char* how = nullptr;
  if (!c->vxId.empty() && (presented.empty() || presentedHash == c->tokenHash)) {
    // This socket proved its token before: a repeated "register" (sent
    // without the token) updates the device it speaks for.
    store_.updateProfile(c->vxId, p);
    vxId = c->vxId;
    tokenHash = c->tokenHash;
    replyToken = presented;
    how = "registration updated";
  } else if (auto known = presented.empty() ? std::nullopt : store_.findByTokenHash(presentedHash)) {
    store_.updateProfile(known->vxId, p);
    vxId = known->vxId;
    tokenHash = presentedHash;
    replyToken = presented;
    how = "known device";
  } else {
    // No token, or one nobody holds: a new device. The ID another device
    // owns is never handed to a socket that cannot prove its token. One
    // address cannot mint devices without end.
    WeakToken alive = lifetime_.token();
    const std::string address = c->address;
    const auto wait = co_await state_->admitNewDevice(addressKey(address));
    if (!alive.alive()) co_return;
    c = find(id);
    if (!c) co_return;
    if (wait) {
      sendError(*c, std::nullopt, "rate_limited", "too many new devices from this address",
                RateLimiter::retryAfterSeconds(std::chrono::microseconds(*wait)));
      co_return;
    }
    replyToken = DeviceTokens::generate();
    tokenHash = DeviceTokens::hash(replyToken);
    const std::int64_t now = nowWallMillis();
    for (int attempt = 0; attempt < kIdAttempts && vxId.empty(); ++attempt) {
      std::string candidate = VxIds::generate();
      if (store_.create(candidate, tokenHash, p, now)) vxId = std::move(candidate);
    }
    if (vxId.empty()) throw StoreError("no free device ID found");
    how = "new device";
  }

  if (c->vxId != vxId) {
    WeakToken alive = lifetime_.token();
    co_await bindDevice(id, vxId);
    if (!alive.alive()) co_return;
    c = find(id);
    if (!c) co_return;
  }
  c->tokenHash = tokenHash;
  c->pubkey = p.pubkey;
  c->trustedOptIn = p.trustedOptIn;
  store_.setLastSeen(vxId, nowWallMillis());
  sendRegistered(*c, replyToken);
  log("device registered: #" + std::to_string(id) + " " + vxId + " (" + how + ")");
}

Task<void> SignalingHub::bindDevice(ConnId id, std::string vxId) {
  WeakToken alive = lifetime_.token();
  unbindDevice(*find(id), Leave::kAnnounce);  // the socket spoke for another device until now
  // The shared state first: only once it names this socket does the device
  // count as here.
  const bool elsewhere = co_await state_->claim(vxId, id, nowWallMillis());
  if (!alive.alive()) co_return;
  Connection* c = find(id);
  if (!c) {
    // Closed while the claim was on its way: give the device up again.
    spawn(releaseDevice(vxId, id, nowWallMillis(), true), "signaling release failed: ");
    co_return;
  }
  bool wasOnline = elsewhere;
  if (auto other = online_.find(vxId); other != online_.end() && other->second != id) {
    // The same device on a newer socket (it reconnected before the old
    // one was noticed dead): the newest one speaks for it.
    const ConnId old = other->second;
    wasOnline = true;
    log("connection replaced: " + std::string("#") + std::to_string(old) + " " + vxId + " by #" + std::to_string(id));
    drop(old, close_code::kReplaced, "device registered on another connection", Leave::kReplaced);
  }
  c->vxId = vxId;
  online_[vxId] = id;
  if (!wasOnline) announce(vxId, true, nowWallMillis());
}

void SignalingHub::onPing(Connection& c) { c.peer->send(SignalingMessage(PongMessage{nowWallMillis()}).encode()); }

PresenceItem SignalingHub::presenceOf(const std::string& vxId, bool onlineElsewhere) {
  if (onlineElsewhere || online_.count(vxId))
    return PresenceItem{vxId, true, DateTime::fromMillis(nowWallMillis(), true)};
  PresenceItem e{vxId, false, std::nullopt};
  if (VxIds::isValid(vxId, nullptr)) {
    if (auto rec = store_.find(vxId); rec && rec->lastSeenMillis)
      e.lastSeen = DateTime::fromMillis(*rec->lastSeenMillis, true);
  }
  return e;
}

Task<void> SignalingHub::onPresenceSub(ConnId id, PresenceSubMessage msg) {
  WeakToken alive = lifetime_.token();
  std::vector<std::string> ids = std::move(msg.ids);
  if (ids.size() > limits_.maxPresenceIds) {
    sendError(*find(id), std::nullopt, "bad_request",
              "at most " + std::to_string(limits_.maxPresenceIds) + " ids per subscription");
    co_return;
  }
  // Only devices this one has a reason to know: its account's devices and
  // address book, and devices that gave it a session. Anything else would
  // let anybody follow when any device ID comes and goes.
  const auto allowed = co_await watchable(find(id)->vxId, std::move(ids));
  if (!alive.alive() || !find(id)) co_return;
  // Watched from now on, so that no coming or going after the lookup is missed.
  const auto kept = presence_.subscribe(id, allowed);
  const std::vector<bool> elsewhere = co_await state_->onlineElsewhere(kept);
  if (!alive.alive()) co_return;
  Connection* c = find(id);
  if (!c) co_return;
  PresenceMessage presence;
  presence.items.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) presence.items.push_back(presenceOf(kept[i], elsewhere[i]));
  c->peer->send(SignalingMessage(std::move(presence)).encode());
}

Task<void> SignalingHub::onConnect(ConnId id, ConnectMessage msg) {
  WeakToken alive = lifetime_.token();
  Connection* c = find(id);
  const std::string req = msg.req;
  const std::string hostId = msg.hostId;
  if (req.empty() || req.size() > kMaxRequestIdLength) {
    sendError(*c, req.empty() ? std::nullopt : std::optional(req), "bad_request", "a request needs a \"req\" id");
    co_return;
  }
  // The peer description as the host sees it: the ID and key are the ones
  // this socket registered with, whatever the sender wrote, so that nobody
  // can ask for a session under another device's name.
  IncomingMessage incoming;
  incoming.req = req;
  incoming.from = RemotePeer{c->vxId, std::move(msg.from.name), std::move(msg.from.initials), c->pubkey,
                             std::move(msg.from.platform)};
  incoming.rights = std::move(msg.rights);
  incoming.auth = std::move(msg.auth);
  incoming.expiresIn = limits_.incomingExpiresInSeconds;
  // "vouched" tells the host that this service checked a "trusted" request
  // against the account's trust (a refused one never reaches it).
  incoming.vouched = incoming.auth.kind == "trusted";

  ConnectAttempt attempt;
  attempt.req = req;
  attempt.clientId = c->vxId;
  attempt.hostId = hostId;
  attempt.trustRefused = incoming.vouched && !trustedConnectAllowed(*c, hostId);
  attempt.incoming = SignalingMessage(std::move(incoming)).encode();
  const ConnectOutcome out = co_await state_->connect(attempt);
  if (!alive.alive()) co_return;
  // Routed to a node that is gone (its heartbeat not yet expired): the host
  // is offline, and the client hears so instead of waiting for nothing.
  const bool nodeGone = out.kind == ConnectOutcome::kDelivered && out.delivery == Delivery::kOffline;
  if (out.kind == ConnectOutcome::kDelivered && !nodeGone) {
    relayed(out.delivery, hostId, attempt.incoming);
    co_return;
  }
  c = find(id);
  if (!c) co_return;
  switch (nodeGone ? ConnectOutcome::kHostOffline : out.kind) {
    case ConnectOutcome::kSenderLimited:
      sendError(*c, req, "rate_limited", "too many connection requests",
                RateLimiter::retryAfterSeconds(std::chrono::microseconds(out.waitMicros)));
      break;
    case ConnectOutcome::kHostOffline:
      if (VxIds::isValid(hostId, nullptr) && store_.find(hostId).has_value()) {
        sendError(*c, req, "host_offline", "the device is not connected");
      } else {
        sendError(*c, req, "unknown_host", "no device has this ID");
      }
      break;
    case ConnectOutcome::kHostLimited:
      sendError(*c, req, "rate_limited", "too many requests at this device",
                RateLimiter::retryAfterSeconds(std::chrono::microseconds(out.waitMicros)));
      break;
    case ConnectOutcome::kNotTrusted:
      sendError(*c, req, "not_trusted", "the device does not trust requests from this device");
      break;
    case ConnectOutcome::kRequestInUse:
      sendError(*c, req, "bad_request", "this request id is in use");
      break;
    case ConnectOutcome::kDelivered:
      break;
  }
}

Task<void> SignalingHub::onAnswer(ConnId id, AnswerMessage msg, std::string text) {
  WeakToken alive = lifetime_.token();
  const std::string host = find(id)->vxId;
  // Only the host a request reached may answer it; the answer goes to the
  // request's client.
  const Routed where = co_await state_->answer(msg.req, host, msg.accepted, text);
  if (!alive.alive()) co_return;
  relayed(where.delivery, where.vxId, text);
}

Task<void> SignalingHub::onPeerRelay(ConnId id, std::string req, std::string to, std::string type, std::string text) {
  WeakToken alive = lifetime_.token();
  const std::string sender = find(id)->vxId;
  // Either device of the request may write, and only to the other one.
  const Delivery where = co_await state_->relay(req, sender, to, type, text);
  if (!alive.alive()) co_return;
  relayed(where, to, text);
}

Task<void> SignalingHub::onLinkCodeRequest(ConnId id, LinkCodeRequestMessage msg) {
  WeakToken alive = lifetime_.token();
  const std::string req = std::move(msg.req);
  const std::string host = find(id)->vxId;
  // Only the host of a session it accepted hands itself to its peer.
  const auto code = co_await state_->issueLinkCode(req, host);
  if (!alive.alive()) co_return;
  Connection* c = find(id);
  if (!c) co_return;
  // A refusal is a "link_code" without a code, not an "error": an error
  // naming the request would end the host's session.
  if (!code) {
    ++counters_.rejectedFrames;
    c->peer->send(SignalingMessage(LinkCodeMessage{req, std::nullopt, 0}).encode());
    co_return;
  }
  c->peer->send(SignalingMessage(LinkCodeMessage{req, *code, LinkCodes::kLifetimeMillis / 1000}).encode());
  log("link code issued: #" + std::to_string(id) + " " + host);
}

Task<std::vector<std::string>> SignalingHub::watchable(std::string vxId, std::vector<std::string> ids) {
  std::unordered_set<std::string> allowed;
  if (trust_) {
    try {
      for (auto& id : trust_->accountCircle(vxId)) allowed.insert(std::move(id));
    } catch (const StoreError& e) {
      log(LogLevel::kError, "signaling storage error: " + std::string(e.what()));
    }
  }
  std::vector<std::string> givers = co_await state_->sessionGivers(vxId);
  for (auto& id : givers) allowed.insert(std::move(id));
  std::vector<std::string> out;
  for (auto& id : ids) {
    if (allowed.count(id)) out.push_back(std::move(id));
  }
  co_return out;
}

std::optional<std::string> SignalingHub::redeemLinkCode(const std::string& code) {
  return state_->redeemLinkCode(code);
}

void SignalingHub::relayed(Delivery where, const std::string& vxId, const std::string& text) {
  switch (where) {
    case Delivery::kHere:
      deliver(vxId, text);
      break;
    case Delivery::kForwarded:
      ++counters_.forwarded;
      break;
    case Delivery::kOffline:
    case Delivery::kDropped:
      ++counters_.droppedRelays;
      break;
  }
}

bool SignalingHub::deliver(const std::string& vxId, const std::string& text) {
  auto it = online_.find(vxId);
  Connection* target = it == online_.end() ? nullptr : find(it->second);
  if (!target) {
    ++counters_.droppedRelays;
    return false;
  }
  target->peer->send(text);
  ++counters_.relayed;
  return true;
}

}  // namespace vx::server
