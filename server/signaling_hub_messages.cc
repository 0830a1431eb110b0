// The message handlers of SignalingHub: registration, keep-alive, presence,
// session requests and the relays between the two devices of a request.

#include "app/core/base64.h"
#include "app/core/log.h"
#include "app/core/scheduler.h"
#include "app/models/json_read.h"
#include "app/models/vx_ids.h"
#include "server/address_key.h"
#include "server/device_tokens.h"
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

// The frame as relayed: "t" first, the sender's keys after it in their order.
std::string relayText(const Json& msg, const std::string& type) {
  Json out = Json::object();
  out["t"] = type;
  for (auto it = msg.begin(); it != msg.end(); ++it) {
    if (it.key() != "t") out[it.key()] = it.value();
  }
  return SignalingWire::dump(out);
}

}  // namespace

void SignalingHub::onRegister(Connection& c, const Json& msg) {
  DeviceProfile p;
  p.pubkey = readString(msg, "pubkey");
  const std::string presented = readOptionalString(msg, "device_token").value_or("");
  if (const Json* dev = readObject(msg, "device")) {
    p.name = readString(*dev, "name");
    p.platform = readString(*dev, "platform");
    p.osVersion = readString(*dev, "os_version");
    p.appVersion = readString(*dev, "app_version");
  }
  p.acceptsIncoming = readBool(msg, "accepts_incoming", true);
  p.hardwareId = readString(msg, "hardware_id");
  p.trustedOptIn = readBool(msg, "trusted", false);
  if (!isPublicKey(p.pubkey)) {
    sendError(c, std::nullopt, "bad_request", "pubkey must be the Base64 of a 32-byte public key");
    return;
  }

  const std::string presentedHash = presented.empty() ? std::string() : DeviceTokens::hash(presented);
  std::string vxId;
  std::string tokenHash;
  std::string replyToken;
  const char* how = nullptr;
  if (!c.vxId.empty() && (presented.empty() || presentedHash == c.tokenHash)) {
    // This socket proved its token before: a repeated "register" (sent
    // without the token) updates the device it speaks for.
    store_.updateProfile(c.vxId, p);
    vxId = c.vxId;
    tokenHash = c.tokenHash;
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
    if (auto wait = newDeviceLimiter_.acquire(addressKey(c.address))) {
      sendError(c, std::nullopt, "rate_limited", "too many new devices from this address",
                RateLimiter::retryAfterSeconds(*wait));
      return;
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

  if (c.vxId != vxId) {
    unbindDevice(c, Leave::kAnnounce);  // the socket spoke for another device until now
    bool wasOnline = false;
    if (auto other = online_.find(vxId); other != online_.end()) {
      // The same device on a newer socket (it reconnected before the old
      // one was noticed dead): the newest one speaks for it.
      const ConnId old = other->second;
      wasOnline = true;
      log("connection replaced: " + std::string("#") + std::to_string(old) + " " + vxId + " by #" +
          std::to_string(c.id));
      drop(old, close_code::kReplaced, "device registered on another connection", Leave::kSilent);
    }
    c.vxId = vxId;
    online_[vxId] = c.id;
    if (!wasOnline) announce(vxId, true, nowWallMillis());
  }
  c.tokenHash = tokenHash;
  c.pubkey = p.pubkey;
  c.trustedOptIn = p.trustedOptIn;
  store_.setLastSeen(vxId, nowWallMillis());
  sendRegistered(c, replyToken);
  log("device registered: #" + std::to_string(c.id) + " " + vxId + " (" + how + ")");
}

void SignalingHub::onPing(Connection& c) { c.peer->send(SignalingWire::pong(nowWallMillis())); }

std::optional<PresenceEntry> SignalingHub::presenceOf(const std::string& vxId) {
  if (online_.count(vxId)) return PresenceEntry{vxId, true, nowWallMillis()};
  PresenceEntry e{vxId, false, std::nullopt};
  if (VxIds::isValid(vxId, nullptr)) {
    if (auto rec = store_.find(vxId)) e.lastSeenMillis = rec->lastSeenMillis;
  }
  return e;
}

void SignalingHub::onPresenceSub(Connection& c, const Json& msg) {
  const auto ids = readStringList(msg, "ids");
  if (ids.size() > limits_.maxPresenceIds) {
    sendError(c, std::nullopt, "bad_request",
              "at most " + std::to_string(limits_.maxPresenceIds) + " ids per subscription");
    return;
  }
  // Only devices this one has a reason to know: its account's devices and
  // address book, and devices that gave it a session. Anything else would
  // let anybody follow when any device ID comes and goes.
  const auto kept = presence_.subscribe(c.id, watchable(c, ids));
  std::vector<PresenceEntry> items;
  items.reserve(kept.size());
  for (const auto& id : kept) items.push_back(*presenceOf(id));
  c.peer->send(SignalingWire::presence(items));
}

std::vector<std::string> SignalingHub::watchable(const Connection& c, const std::vector<std::string>& ids) {
  std::unordered_set<std::string> allowed;
  if (trust_) {
    try {
      for (auto& id : trust_->accountCircle(c.vxId)) allowed.insert(std::move(id));
    } catch (const StoreError& e) {
      log("signaling storage error: " + std::string(e.what()));
    }
  }
  if (auto it = sessionGivers_.find(c.vxId); it != sessionGivers_.end()) allowed.insert(it->second.begin(), it->second.end());
  std::vector<std::string> out;
  for (const auto& id : ids) {
    if (allowed.count(id)) out.push_back(id);
  }
  return out;
}

void SignalingHub::onConnect(Connection& c, const Json& msg) {
  const std::string req = readString(msg, "req");
  const std::string hostId = readString(msg, "host_id");
  const Json* fromIn = readObject(msg, "from");
  const Json* rightsIn = readArray(msg, "rights");
  const Json* authIn = readObject(msg, "auth");
  if (req.empty() || req.size() > kMaxRequestIdLength) {
    sendError(c, req.empty() ? std::nullopt : std::optional(req), "bad_request", "a request needs a \"req\" id");
    return;
  }
  // The peer description as the host sees it: the ID and key are the ones
  // this socket registered with, whatever the sender wrote, so that nobody
  // can ask for a session under another device's name.
  Json from = Json::object();
  from["vx_id"] = c.vxId;
  from["name"] = fromIn ? readString(*fromIn, "name") : "";
  from["initials"] = fromIn ? readString(*fromIn, "initials") : "";
  from["pubkey"] = c.pubkey;
  if (std::string platform = fromIn ? readString(*fromIn, "platform") : ""; !platform.empty())
    from["platform"] = platform;
  Json auth = Json::object();
  auth["kind"] = authIn ? readString(*authIn, "kind", "session") : "session";
  auth["nonce"] = authIn ? readString(*authIn, "nonce") : "";
  auth["proof"] = authIn ? readString(*authIn, "proof") : "";
  const Json rights = rightsIn ? *rightsIn : Json::array();

  // The sender's budget is spent by every attempt, so that nobody can probe
  // which IDs exist or are online faster than the limit.
  if (auto wait = connectLimiter_.acquire(c.vxId)) {
    sendError(c, req, "rate_limited", "too many connection requests", RateLimiter::retryAfterSeconds(*wait));
    return;
  }
  auto host = online_.find(hostId);
  if (host == online_.end()) {
    const bool known = VxIds::isValid(hostId, nullptr) && store_.find(hostId).has_value();
    if (known) {
      sendError(c, req, "host_offline", "the device is not connected");
    } else {
      sendError(c, req, "unknown_host", "no device has this ID");
    }
    return;
  }
  if (auto wait = hostLimiter_.acquire(hostId)) {
    sendError(c, req, "rate_limited", "too many requests at this device", RateLimiter::retryAfterSeconds(*wait));
    return;
  }
  const bool trusted = auth["kind"] == "trusted";
  if (trusted && !trustedConnectAllowed(c, hostId)) {
    sendError(c, req, "not_trusted", "the device does not trust requests from this device");
    return;
  }
  if (!requests_.add(req, c.vxId, hostId)) {
    sendError(c, req, "bad_request", "this request id is in use");
    return;
  }

  deliver(hostId, SignalingWire::incoming(req, from, rights, auth, limits_.incomingExpiresInSeconds, trusted));
}

void SignalingHub::onAnswer(Connection& c, const Json& msg) {
  const std::string req = readString(msg, "req");
  const bool accepted = readBool(msg, "accepted");
  const RequestTable::Entry* entry = requests_.find(req);
  // Only the host a request reached may answer it.
  if (!entry || entry->hostId != c.vxId) {
    ++counters_.droppedRelays;
    return;
  }
  const std::string client = entry->clientId;
  requests_.answered(req, accepted);
  if (accepted) rememberSessionGiver(client, c.vxId);
  deliver(client, relayText(msg, "answer"));
}

void SignalingHub::onPeerRelay(Connection& c, const Json& msg, const std::string& type) {
  const std::string req = readString(msg, "req");
  const std::string to = readString(msg, "to");
  const RequestTable::Entry* entry = requests_.find(req);
  std::string other;
  if (entry) {
    if (c.vxId == entry->clientId) {
      other = entry->hostId;
    } else if (c.vxId == entry->hostId) {
      other = entry->clientId;
    }
  }
  // Either device of the request may write, and only to the other one.
  if (other.empty() || to != other) {
    ++counters_.droppedRelays;
    return;
  }
  if (type == "bye") {
    requests_.remove(req);
  } else {
    requests_.touch(req);
  }
  deliver(other, relayText(msg, type));
}

void SignalingHub::onLinkCodeRequest(Connection& c, const Json& msg) {
  const std::string req = readString(msg, "req");
  const RequestTable::Entry* entry = requests_.find(req);
  // Only the host of a session it accepted hands itself to its peer.
  // A refusal is a "link_code" without a code, not an "error": an error
  // naming the request would end the host's session.
  if (!entry || entry->hostId != c.vxId || !entry->accepted) {
    ++counters_.rejectedFrames;
    c.peer->send(SignalingWire::linkCode(req, std::nullopt, 0));
    return;
  }
  const std::string code = linkCodes_.issue(c.vxId, nowWallMillis());
  c.peer->send(SignalingWire::linkCode(req, code, LinkCodes::kLifetimeMillis / 1000));
  log("link code issued: #" + std::to_string(c.id) + " " + c.vxId);
}

void SignalingHub::rememberSessionGiver(const std::string& client, const std::string& host) {
  auto& givers = sessionGivers_[client];
  if (givers.count(host)) return;
  // A bounded memory: past the bound another of them makes room.
  if (givers.size() >= kMaxSessionGivers) givers.erase(givers.begin());
  givers.insert(host);
}

std::optional<std::string> SignalingHub::redeemLinkCode(const std::string& code) {
  return linkCodes_.redeem(code, nowWallMillis());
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
