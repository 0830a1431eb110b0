// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/redis/redis_signaling_state.h"

#include <array>
#include <charconv>

#include "base/log.h"
#include "base/random_source.h"
#include "base/scheduler.h"
#include "server/device_tokens.h"
#include "server/link_codes.h"
#include "server/store_error.h"

namespace vx::server {

namespace {

namespace scripts = redis_scripts;

// Maps one node's signaling operations onto Redis scripts and turns Redis messages back into local
// events. start() picks a node id, opens one connection for commands and one for subscriptions,
// loads the scripts and beats; the timer then calls beat(), which renews the heartbeat or, while
// commands_ is null, calls start() again. An operation such as connect() builds its argument list,
// awaits eval() and translates the reply; a StoreError tells its caller that Redis failed. lose()
// drops both connections and raises `unavailable`, whereas leave() ends the node for good through
// the blocking sync_. Code that resumes after a wait must allow for commands_ and nodeId_ having
// changed meanwhile.
constexpr std::size_t kMaxIdLength = 32;  // device IDs as they travel between nodes
constexpr int kLostPerBeat = 1000;        // devices of dead nodes announced per beat
// 30 days are 2,592,000,000 ms, more than a 32-bit int holds, hence the LL on the first factor.
constexpr std::int64_t kGiversLifetimeMillis = 30LL * 24 * 3600 * 1000;

// 8 random bytes become 16 hex digits, two per byte with the high half first (0x3f gives "3f").
// The id holds no space, which matters because spaces separate the fields of presence messages.
std::string newNodeId() {
  std::array<std::uint8_t, 8> bytes{};
  RandomSource::secure().fill(bytes);
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (auto b : bytes) {
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  return id;
}

// interval and tolerance (microseconds) of a limiter of `limit` per `window`,
// as RateLimiter computes them.
std::pair<std::string, std::string> cell(int limit, std::chrono::milliseconds window) {
  const std::int64_t windowMicros = std::max<std::int64_t>(1, window.count()) * 1000;
  const std::int64_t interval = std::max<std::int64_t>(1, windowMicros / std::max(1, limit));
  return {std::to_string(interval), std::to_string(windowMicros - interval)};
}

bool plausibleId(std::string_view id) { return !id.empty() && id.size() <= kMaxIdLength; }

// Also rejects nil and error replies, so callers never mistake a missing value for 0.
std::int64_t integerOf(const RedisReply& r) {
  if (r.kind != RedisReply::kInteger) throw StoreError("redis: unexpected reply");
  return r.integer;
}

Delivery deliveryOf(std::int64_t code) {
  switch (code) {
    case scripts::kHere:
      return Delivery::kHere;
    case scripts::kForwarded:
      return Delivery::kForwarded;
    case scripts::kOffline:
      return Delivery::kOffline;
    // Takes kDropped itself and any code this node does not know, so an odd reply is never
    // reported as delivered.
    default:
      return Delivery::kDropped;
  }
}

}  // namespace

RedisSignalingState::RedisSignalingState(const std::string& url, const SignalingLimits& limits)
    : address_(RedisAddress::parse(url)), limits_(limits), sync_(address_) {
  // Reachable now, or the server does not start.
  const RedisReply pong = sync_.command({"PING"});
  if (pong.kind == RedisReply::kError) throw StoreError("redis: " + pong.text);
  // start() does not throw when its connections fail; the timer set up next tries again at each
  // beat.
  start();
  beatTimer_ = Timer::periodic(kBeat, [this] { beat(); });
}

RedisSignalingState::~RedisSignalingState() {
  // leave() does nothing the second time, so an earlier explicit call is fine. Ending the lifetime
  // afterwards makes the tokens held by callbacks and by beatOnce() report that this object is
  // gone.
  leave();
  lifetime_.end();
}

void RedisSignalingState::start() {
  // A new id for each start keeps this run apart from entries and late replies that belong to the
  // previous one.
  nodeId_ = newNodeId();
  firstBeat_ = true;
  WeakToken alive = lifetime_.token();
  auto lost = [this, alive](const std::string& why) {
    if (alive.alive()) lose(why);
  };
  try {
    // The scripts go out on this connection before any EVALSHA does, and Redis handles one
    // connection's commands in order, so the hashes are known by then without waiting for the
    // replies.
    commands_ = std::make_unique<RedisConnection>(address_, lost);
    // Kept apart from commands_ because a subscribed connection does not take ordinary commands in
    // Redis's default protocol.
    subscriber_ = std::make_unique<RedisConnection>(address_, lost);
  } catch (const StoreError& e) {
    // The first connection may have opened before the second failed. Both are dropped, so that a
    // null commands_ alone tells beat() to start over.
    commands_.reset();
    subscriber_.reset();
    log(LogLevel::kError, "redis unavailable: " + std::string(e.what()));
    return;
  }
  for (const auto* s :
       {&scripts::claim(), &scripts::release(), &scripts::onlineElsewhere(), &scripts::limit(), &scripts::connect(),
        &scripts::answer(), &scripts::relay(), &scripts::trust(), &scripts::linkCode(), &scripts::heartbeat()})
    commands_->send({"SCRIPT", "LOAD", s->text});
  subscriber_->subscribe("vx:n:" + nodeId_, [this](const std::string& p) { onNodeMessage(p); });
  subscriber_->subscribe("vx:presence", [this](const std::string& p) { onPresence(p); });
  log("signaling node " + nodeId_ + " joined redis at " + address_.host + ":" + std::to_string(address_.port));
  beat();
}

void RedisSignalingState::lose(const std::string& why) {
  // Both connections share the same loss callback; whichever reports second finds nothing left and
  // does not raise `unavailable` again.
  if (!commands_ && !subscriber_) return;
  log(LogLevel::kError, "redis connection lost: " + why);
  commands_.reset();
  subscriber_.reset();
  // Nobody finds this node's devices any more: they must come back through
  // a node that can be found (this one too, once Redis answers again under
  // a new node id; the old one's entries expire with its heartbeat).
  if (events_.unavailable) events_.unavailable();
}

// Runs once per kBeat (1 s) against a heartbeat lifetime of 10 s, so a few late or missed beats do
// not make the node count as dead.
void RedisSignalingState::beat() {
  if (left_) return;
  if (!commands_) {
    start();
    return;
  }
  commands_->checkTimeout();
  if (subscriber_) subscriber_->checkTimeout();
  // A time-out found by either check can end in lose(), which resets both pointers; that is why
  // they are tested again after each check.
  if (!commands_) return;
  spawn(beatOnce({nodeId_, std::to_string(kNodeLifetime.count()), std::to_string(nowWallMillis()),
                  std::to_string(kLostPerBeat), firstBeat_ ? "1" : "0"}),
        "redis heartbeat failed: ");
  // Cleared only after the arguments were built, so the first beat of each node id carries "1" and
  // the later ones "0".
  firstBeat_ = false;
}

Task<void> RedisSignalingState::beatOnce(std::vector<std::string> argv) {
  WeakToken alive = lifetime_.token();
  // Copied out because argv is moved into eval() below, while the id is still needed after the
  // wait.
  const std::string node = argv[0];
  const std::int64_t at = std::stoll(argv[2]);
  const RedisReply r = co_await eval(scripts::heartbeat(), std::move(argv));
  // The token is tested first, since nodeId_ may not be read once the object is gone. A different
  // id means that the node restarted during the wait, and this reply speaks of its former self.
  if (!alive.alive() || node != nodeId_) co_return;
  if (r.kind != RedisReply::kArray || r.elements.empty()) co_return;
  if (r.elements[0].kind == RedisReply::kInteger && r.elements[0].integer == 1) {
    // Others took this node for dead and gave up its devices.
    lose("this node's heartbeat expired");
    co_return;
  }
  std::vector<std::string> lost;
  // Element 0 is the expired flag, so the device ids begin at 1.
  for (std::size_t i = 1; i < r.elements.size(); ++i) {
    if (r.elements[i].kind == RedisReply::kString && plausibleId(r.elements[i].text))
      lost.push_back(r.elements[i].text);
  }
  if (!lost.empty()) {
    log("devices of a stopped node offline: " + std::to_string(lost.size()));
    // The time passed on is that of the beat's sending, not of the reply's arrival.
    if (events_.lost) events_.lost(lost, at);
  }
}

// Runs a script by its hash and returns a reply that is never an error: error replies become
// StoreError. The "0" says that no Redis keys are declared, so all values reach the script as
// ARGV, in the order listed in redis_scripts.h.
Task<RedisReply> RedisSignalingState::eval(const scripts::Script& script, std::vector<std::string> args) {
  if (!commands_) throw StoreError("redis unavailable");
  std::vector<std::string> argv{"EVALSHA", script.sha, "0"};
  argv.insert(argv.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  // argv is passed without a move because the retry below reuses its arguments.
  RedisReply r = co_await commands_->command(argv);
  if (r.kind == RedisReply::kError && r.text.rfind("NOSCRIPT", 0) == 0) {
    // The scripts were flushed: send the text itself once.
    argv[0] = "EVAL";
    argv[1] = script.text;
    // The connection may have been lost while the first reply was awaited. After a successful EVAL
    // Redis has the script cached again, so later calls succeed by hash.
    if (!commands_) throw StoreError("redis unavailable");
    r = co_await commands_->command(argv);
  }
  if (r.kind == RedisReply::kError) throw StoreError("redis: " + r.text);
  co_return r;
}

// For messages whose outcome nobody waits for: without a connection nothing is sent, and the
// caller is not told.
void RedisSignalingState::evalQuietly(const scripts::Script& script, std::vector<std::string> args) {
  if (!commands_) return;
  std::vector<std::string> argv{"EVALSHA", script.sha, "0"};
  argv.insert(argv.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  commands_->send(std::move(argv));
}

Task<std::optional<std::int64_t>> RedisSignalingState::admitNewDevice(const std::string& addressKey) {
  auto [interval, tolerance] = cell(limits_.newDevicesPerAddressPerHour, std::chrono::hours(1));
  std::vector<std::string> args{"vx:rl:n:" + addressKey, interval, tolerance};
  const std::int64_t wait = integerOf(co_await eval(scripts::limit(), std::move(args)));
  // The wait is in microseconds; no value means that the device is admitted.
  co_return wait > 0 ? std::optional<std::int64_t>(wait) : std::nullopt;
}

// True does not mean that the claim failed: it says that another live node held the device until
// now.
Task<bool> RedisSignalingState::claim(const std::string& vxId, ConnId conn, std::int64_t nowMillis) {
  std::vector<std::string> args{nodeId_, vxId, std::to_string(conn), std::to_string(nowMillis)};
  co_return integerOf(co_await eval(scripts::claim(), std::move(args))) == 1;
}

// conn travels along so that the closing of an old socket can be told from that of the current
// one; false means that conn no longer held the device.
Task<bool> RedisSignalingState::release(const std::string& vxId, ConnId conn, std::int64_t nowMillis, bool announce) {
  std::vector<std::string> args{nodeId_, vxId, std::to_string(conn), std::to_string(nowMillis), announce ? "1" : "0"};
  co_return integerOf(co_await eval(scripts::release(), std::move(args))) == 1;
}

Task<std::vector<bool>> RedisSignalingState::onlineElsewhere(const std::vector<std::string>& vxIds) {
  std::vector<std::string> args{nodeId_};
  args.insert(args.end(), vxIds.begin(), vxIds.end());
  // Taken before the wait, so that vxIds, a reference to the caller's list, is not read after it.
  const std::size_t n = vxIds.size();
  const RedisReply r = co_await eval(scripts::onlineElsewhere(), std::move(args));
  std::vector<bool> out(n, false);
  // Answers are matched to ids by position alone, so a reply of another length cannot be used.
  if (r.kind != RedisReply::kArray || r.elements.size() != n) throw StoreError("redis: unexpected reply");
  for (std::size_t i = 0; i < n; ++i) out[i] = integerOf(r.elements[i]) == 1;
  co_return out;
}

// Blocks the main loop for the round trip. It sends the script's text, which needs no cached hash.
// An unexpected reply counts as not online, but a failed connection throws StoreError.
bool RedisSignalingState::onlineElsewhereNow(const std::string& vxId) {
  const scripts::Script& s = scripts::onlineElsewhere();
  const RedisReply r = sync_.command({"EVAL", s.text, "0", nodeId_, vxId});
  return r.kind == RedisReply::kArray && r.elements.size() == 1 && r.elements[0].kind == RedisReply::kInteger &&
         r.elements[0].integer == 1;
}

Task<ConnectOutcome> RedisSignalingState::connect(const ConnectAttempt& a) {
  auto [ci, ct] = cell(limits_.connectsPerMinute, std::chrono::minutes(1));
  auto [hi, ht] = cell(limits_.requestsPerHostPerMinute, std::chrono::minutes(1));
  // The order must match the ARGV list of connect() in redis_scripts.h; two swapped strings would
  // still compile.
  std::vector<std::string> args{nodeId_,
                                a.clientId,
                                a.hostId,
                                a.req,
                                ci,
                                ct,
                                hi,
                                ht,
                                a.trustRefused ? "1" : "0",
                                std::to_string(limits_.pendingRequestLifetime.count()),
                                a.incoming};
  const RedisReply r = co_await eval(scripts::connect(), std::move(args));
  if (r.kind != RedisReply::kArray || r.elements.size() != 2) throw StoreError("redis: unexpected reply");
  const std::int64_t kind = integerOf(r.elements[0]);
  // What it means depends on kind: a delivery code for 0, a wait in microseconds for 1 and 3,
  // unused otherwise. So {3, 2000000} becomes kHostLimited with a wait of two seconds.
  const std::int64_t value = integerOf(r.elements[1]);
  ConnectOutcome out;
  switch (kind) {
    case 0:
      out.kind = ConnectOutcome::kDelivered;
      out.delivery = deliveryOf(value);
      break;
    case 1:
      out.kind = ConnectOutcome::kSenderLimited;
      out.waitMicros = value;
      break;
    case 2:
      out.kind = ConnectOutcome::kHostOffline;
      break;
    case 3:
      out.kind = ConnectOutcome::kHostLimited;
      out.waitMicros = value;
      break;
    case 4:
      out.kind = ConnectOutcome::kNotTrusted;
      break;
    // Any other kind refuses the request, so an unknown one is never taken for a delivery.
    default:
      out.kind = ConnectOutcome::kRequestInUse;
      break;
  }
  co_return out;
}

Task<Routed> RedisSignalingState::answer(const std::string& req, const std::string& hostId, bool accepted,
                                         const std::string& frame) {
  std::vector<std::string> args{nodeId_,
                                req,
                                hostId,
                                accepted ? "1" : "0",
                                std::to_string(limits_.sessionRequestLifetime.count()),
                                std::to_string(kMaxSessionGivers),
                                std::to_string(kGiversLifetimeMillis),
                                frame};
  const RedisReply r = co_await eval(scripts::answer(), std::move(args));
  if (r.kind != RedisReply::kArray || r.elements.size() != 2 || r.elements[1].kind != RedisReply::kString)
    throw StoreError("redis: unexpected reply");
  Routed out;
  out.delivery = deliveryOf(integerOf(r.elements[0]));
  out.vxId = r.elements[1].text;
  // Without a usable client id there is nobody to address, so the delivery code is overridden.
  if (!plausibleId(out.vxId)) out.delivery = Delivery::kDropped;
  co_return out;
}

Task<Delivery> RedisSignalingState::relay(const std::string& req, const std::string& fromId, const std::string& to,
                                          const std::string& type, const std::string& frame) {
  std::vector<std::string> args{nodeId_, req, fromId, to, type, std::to_string(limits_.sessionRequestLifetime.count()),
                                frame};
  co_return deliveryOf(integerOf(co_await eval(scripts::relay(), std::move(args))));
}

void RedisSignalingState::forwardTrustChange(const std::string& vxId) {
  evalQuietly(scripts::trust(), {nodeId_, vxId});
}

Task<std::vector<std::string>> RedisSignalingState::sessionGivers(const std::string& clientId) {
  if (!commands_) throw StoreError("redis unavailable");
  std::vector<std::string> argv{"SMEMBERS", "vx:givers:" + clientId};
  const RedisReply r = co_await commands_->command(std::move(argv));
  std::vector<std::string> out;
  for (const auto& e : r.elements) {
    // Bounds the list here too, whatever size the stored set has.
    if (out.size() >= kMaxSessionGivers) break;
    if (e.kind == RedisReply::kString && plausibleId(e.text)) out.push_back(e.text);
  }
  co_return out;
}

void RedisSignalingState::forgetDevices(const std::vector<std::string>& vxIds) {
  if (!commands_) return;
  // Sent without waiting for the replies; when there is no connection, nothing is deleted.
  for (const auto& vxId : vxIds) commands_->send({"DEL", "vx:givers:" + vxId});
}

// Redis receives only the hash; the code itself exists just in the returned value. No value means
// that the script did not store it.
Task<std::optional<std::string>> RedisSignalingState::issueLinkCode(const std::string& req, const std::string& hostId) {
  std::string code = DeviceTokens::generate();
  std::vector<std::string> args{req, hostId, DeviceTokens::hash(code), std::to_string(LinkCodes::kLifetimeMillis),
                                std::to_string(LinkCodes::kPerDevice)};
  const std::int64_t stored = integerOf(co_await eval(scripts::linkCode(), std::move(args)));
  co_return stored == 1 ? std::optional<std::string>(std::move(code)) : std::nullopt;
}

std::optional<std::string> RedisSignalingState::redeemLinkCode(const std::string& code) {
  // GETDEL reads and deletes in one step, so of two nodes redeeming the same code at once only one
  // gets the device. An unknown or expired code yields nil, which is not a string and ends as no
  // value.
  const RedisReply r = sync_.command({"GETDEL", "vx:lc:" + DeviceTokens::hash(code)});
  if (r.kind != RedisReply::kString || !plausibleId(r.text)) return std::nullopt;
  return r.text;
}

void RedisSignalingState::leave() {
  if (left_) return;
  // Set before the blocking call, and the timer cancelled with it, so that no later beat brings
  // the node back under a new id.
  left_ = true;
  beatTimer_.cancel();
  // Blocking, once, at the end: the other nodes learn at once that this
  // node's devices are gone instead of after its heartbeat expires.
  try {
    const scripts::Script& s = scripts::leave();
    sync_.command({"EVAL", s.text, "0", nodeId_, std::to_string(nowWallMillis())});
  } catch (const StoreError& e) {
    log(LogLevel::kWarning, "redis: leaving failed: " + std::string(e.what()));
  }
  // Reset directly instead of through lose(), so a deliberate goodbye does not raise
  // `unavailable`.
  commands_.reset();
  subscriber_.reset();
}

// The first character is the kind and the device id follows without a gap: "Tabc", "Dabc FRAME" or
// "Rabc 17". In the last, the space is at 4, the id is the 3 characters from 1, and conn is 17.
// Only the first space splits, so a frame may contain spaces itself.
void RedisSignalingState::onNodeMessage(const std::string& payload) {
  if (payload.empty()) return;
  const char kind = payload[0];
  const auto space = payload.find(' ');
  const std::string vxId = payload.substr(1, space == std::string::npos ? std::string::npos : space - 1);
  if (!plausibleId(vxId)) return;
  if (kind == 'T') {
    if (events_.trustChanged) events_.trustChanged(vxId);
    return;
  }
  if (space == std::string::npos) return;
  if (kind == 'D') {
    if (events_.deliver) events_.deliver(vxId, payload.substr(space + 1));
  } else if (kind == 'R') {
    ConnId conn = 0;
    const char* begin = payload.data() + space + 1;
    const char* end = payload.data() + payload.size();
    auto [p, ec] = std::from_chars(begin, end, conn);
    // The number must fill the rest of the payload: "17x" or an overflowing value is ignored
    // instead of naming a wrong socket.
    if (ec == std::errc() && p == end && events_.replaced) events_.replaced(vxId, conn);
  }
}

void RedisSignalingState::onPresence(const std::string& payload) {
  // "NODE VXID 0|1 MILLIS"; a node's own changes are announced where they happen.
  const auto a = payload.find(' ');
  const auto b = a == std::string::npos ? a : payload.find(' ', a + 1);
  const auto c = b == std::string::npos ? b : payload.find(' ', b + 1);
  // In "n1 abc 1 1700" the spaces are at a = 2, b = 6 and c = 8. c must be b + 2, so that the
  // online flag is exactly one character.
  if (c == std::string::npos || c != b + 2) return;
  if (payload.compare(0, a, nodeId_) == 0 && a == nodeId_.size()) return;
  PresenceItem e;
  e.vxId = payload.substr(a + 1, b - a - 1);
  if (!plausibleId(e.vxId)) return;
  e.online = payload[b + 1] == '1';
  std::int64_t millis = 0;
  auto [p, ec] = std::from_chars(payload.data() + c + 1, payload.data() + payload.size(), millis);
  if (ec != std::errc() || p != payload.data() + payload.size()) return;
  e.lastSeen = DateTime::fromMillis(millis, true);
  if (events_.presence) events_.presence(e);
}

}  // namespace vx::server
