// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/redis/redis_scripts.h"

#include <openssl/sha.h>

#include <cstdio>

namespace vx::server::redis_scripts {

namespace {

// Shared by every script: where a device's socket is (only on a live node),
// delivery of a frame to it, and a rate limiter (the generic cell rate
// algorithm, as RateLimiter keeps it in memory) on the server's clock.
constexpr const char* kCommon = R"LUA(
local function holder(vx)
  local v = redis.call('GET', 'vx:dev:' .. vx)
  if not v then return nil end
  local n, c = string.match(v, '^(%x+) (%d+)$')
  if not n or redis.call('EXISTS', 'vx:alive:' .. n) == 0 then return nil end
  return n, c
end
local function route(me, vx, frame)
  local n = holder(vx)
  if not n then return 3 end
  if n == me then return 1 end
  -- No subscriber: the node died and its heartbeat has not expired yet.
  -- The device is offline now, not in a few seconds.
  if redis.call('PUBLISH', 'vx:n:' .. n, 'D' .. vx .. ' ' .. frame) == 0 then return 3 end
  return 2
end
local function gcra(key, interval, tol)
  local t = redis.call('TIME')
  local now = tonumber(t[1]) * 1000000 + tonumber(t[2])
  local tat = tonumber(redis.call('GET', key)) or now
  if tat < now then tat = now end
  if now < tat - tol then return tat - tol - now end
  local nt = tat + interval
  redis.call('SET', key, string.format('%.0f', nt), 'PX', math.floor((nt - now) / 1000) + 1)
  return 0
end
local function forget(me, vx, now, announce)
  redis.call('DEL', 'vx:dev:' .. vx)
  redis.call('SREM', 'vx:nodedevs:' .. me, vx)
  if announce then redis.call('PUBLISH', 'vx:presence', me .. ' ' .. vx .. ' 0 ' .. now) end
end
)LUA";

// The helpers go in front of the body, so each text is complete by itself. The digest covers
// helpers and body together, since Redis names a script by the SHA-1 of its exact text: an edit to
// kCommon changes the digest of every script.
Script make(const char* body) {
  Script s;
  s.text = std::string(kCommon) + body;
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(s.text.data()), s.text.size(), digest);
  char hex[2 * SHA_DIGEST_LENGTH + 1];
  // Each call writes two lowercase digits and a terminating zero, which the next call overwrites;
  // the last zero lands in the extra byte of hex.
  for (int i = 0; i < SHA_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  s.sha = hex;
  return s;
}

}  // namespace

// The raw old value is read besides holder(), because holder() returns nil for a dead node whose
// device set must still lose the entry. Presence is published only when no live node held the
// device, so a move between nodes is not announced as coming online. The former node gets an R
// message with the old connection number.
const Script& claim() {
  static const Script s = make(R"LUA(
local me, vx, conn, now = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local n, c = holder(vx)
local old = redis.call('GET', 'vx:dev:' .. vx)
if old then
  local on = string.match(old, '^(%x+) ')
  if on and on ~= me then redis.call('SREM', 'vx:nodedevs:' .. on, vx) end
end
redis.call('SET', 'vx:dev:' .. vx, me .. ' ' .. conn)
redis.call('SADD', 'vx:nodedevs:' .. me, vx)
if n and n ~= me then
  redis.call('PUBLISH', 'vx:n:' .. n, 'R' .. vx .. ' ' .. c)
  return 1
end
if not n then redis.call('PUBLISH', 'vx:presence', me .. ' ' .. vx .. ' 1 ' .. now) end
return 0
)LUA");
  return s;
}

// Compares the whole "NODE CONN" value. If connection 7 has claimed the device since, a late
// release for connection 5 returns 0 and leaves the newer entry alone.
const Script& release() {
  static const Script s = make(R"LUA(
local me, vx, conn, now = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
if redis.call('GET', 'vx:dev:' .. vx) ~= me .. ' ' .. conn then return 0 end
forget(me, vx, now, ARGV[5] == '1')
return 1
)LUA");
  return s;
}

// ARGV[1] is the asking node, so the IDs start at 2. The result has one entry per ID in the same
// order, and the caller matches them by position.
const Script& onlineElsewhere() {
  static const Script s = make(R"LUA(
local out = {}
for i = 2, #ARGV do
  local n = holder(ARGV[i])
  out[#out + 1] = (n and n ~= ARGV[1]) and 1 or 0
end
return out
)LUA");
  return s;
}

// With interval 6000000 and tolerance 54000000, ten calls at one moment pass and move the stored
// time 60 seconds ahead; the eleventh gets 60 - 54 = 6 seconds to wait. A refused call stores
// nothing, so retrying does not lengthen the wait.
const Script& limit() {
  static const Script s = make(R"LUA(
return gcra(ARGV[1], tonumber(ARGV[2]), tonumber(ARGV[3]))
)LUA");
  return s;
}

// The order of checks decides who is charged: the sender's limiter counts attempts at offline
// hosts too, the host's only those that find it online. A trust refusal comes after both. A
// request ID already used by another pair is refused, while the same pair starts it afresh as not
// accepted.
const Script& connect() {
  static const Script s = make(R"LUA(
local me, client, host, req = ARGV[1], ARGV[2], ARGV[3], ARGV[4]
local w = gcra('vx:rl:c:' .. client, tonumber(ARGV[5]), tonumber(ARGV[6]))
if w > 0 then return {1, w} end
if not holder(host) then return {2, 0} end
w = gcra('vx:rl:h:' .. host, tonumber(ARGV[7]), tonumber(ARGV[8]))
if w > 0 then return {3, w} end
if ARGV[9] == '1' then return {4, 0} end
local key = 'vx:req:' .. req
local e = redis.call('HMGET', key, 'c', 'h')
if e[1] and (e[1] ~= client or e[2] ~= host) then return {5, 0} end
redis.call('HSET', key, 'c', client, 'h', host, 'a', '0')
redis.call('PEXPIRE', key, ARGV[10])
return {0, route(me, host, ARGV[11])}
)LUA");
  return s;
}

// Only the host stored in the request may answer it. Acceptance extends the request to the session
// lifetime and records the host as a giver; when that set is full, a random member makes room,
// unless the host is already in it. A refusal deletes the request.
const Script& answer() {
  static const Script s = make(R"LUA(
local me, req, host = ARGV[1], ARGV[2], ARGV[3]
local key = 'vx:req:' .. req
local e = redis.call('HMGET', key, 'c', 'h')
if not e[1] or e[2] ~= host then return {0, ''} end
local client = e[1]
if ARGV[4] == '1' then
  redis.call('HSET', key, 'a', '1')
  redis.call('PEXPIRE', key, ARGV[5])
  local g = 'vx:givers:' .. client
  if redis.call('SISMEMBER', g, host) == 0 and redis.call('SCARD', g) >= tonumber(ARGV[6]) then
    redis.call('SPOP', g)
  end
  redis.call('SADD', g, host)
  redis.call('PEXPIRE', g, ARGV[7])
else
  redis.call('DEL', key)
end
return {route(me, client, ARGV[8]), client}
)LUA");
  return s;
}

// The sender must be one end of the request and the target the other. A bye deletes the request
// before it is routed; other messages renew the lifetime only once the host has accepted.
const Script& relay() {
  static const Script s = make(R"LUA(
local me, req, from, to, kind = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local key = 'vx:req:' .. req
local e = redis.call('HMGET', key, 'c', 'h', 'a')
local other
if e[1] and e[1] == from then other = e[2] elseif e[2] and e[2] == from then other = e[1] end
if not other or other ~= to then return 0 end
if kind == 'bye' then
  redis.call('DEL', key)
elseif e[3] == '1' then
  redis.call('PEXPIRE', key, ARGV[6])
end
return route(me, to, ARGV[7])
)LUA");
  return s;
}

const Script& trust() {
  static const Script s = make(R"LUA(
local n = holder(ARGV[2])
if n and n ~= ARGV[1] then redis.call('PUBLISH', 'vx:n:' .. n, 'T' .. ARGV[2]) end
return 0
)LUA");
  return s;
}

// The list holds the newest hash first, so the loop drops the oldest codes: with a limit of 3, a
// fourth code deletes the first.
const Script& linkCode() {
  static const Script s = make(R"LUA(
local req, host, hash = ARGV[1], ARGV[2], ARGV[3]
local e = redis.call('HMGET', 'vx:req:' .. req, 'h', 'a')
if e[1] ~= host or e[2] ~= '1' then return 0 end
redis.call('SET', 'vx:lc:' .. hash, host, 'PX', ARGV[4])
local l = 'vx:lcs:' .. host
redis.call('LPUSH', l, hash)
while redis.call('LLEN', l) > tonumber(ARGV[5]) do
  redis.call('DEL', 'vx:lc:' .. redis.call('RPOP', l))
end
redis.call('PEXPIRE', l, ARGV[4])
return 1
)LUA");
  return s;
}

// The node's own key is tested before it is renewed, or expiry would go unnoticed. SPOP hands each
// device of a dead node to one caller only, and the prefix test skips devices that have since
// moved. A node leaves vx:nodes only when its set is empty, so later beats finish a large one.
const Script& heartbeat() {
  static const Script s = make(R"LUA(
local me, now, max = ARGV[1], ARGV[3], tonumber(ARGV[4])
local alive = 'vx:alive:' .. me
local expired = (ARGV[5] ~= '1' and redis.call('EXISTS', alive) == 0) and 1 or 0
redis.call('SET', alive, '1', 'PX', ARGV[2])
redis.call('SADD', 'vx:nodes', me)
local out = {expired}
for _, n in ipairs(redis.call('SMEMBERS', 'vx:nodes')) do
  if #out > max then break end
  if n ~= me and redis.call('EXISTS', 'vx:alive:' .. n) == 0 then
    local set = 'vx:nodedevs:' .. n
    for _, vx in ipairs(redis.call('SPOP', set, max)) do
      local v = redis.call('GET', 'vx:dev:' .. vx)
      if v and string.sub(v, 1, #n + 1) == n .. ' ' then
        redis.call('DEL', 'vx:dev:' .. vx)
        redis.call('PUBLISH', 'vx:presence', me .. ' ' .. vx .. ' 0 ' .. now)
        out[#out + 1] = vx
      end
    end
    if redis.call('SCARD', set) == 0 then redis.call('SREM', 'vx:nodes', n) end
  end
end
return out
)LUA");
  return s;
}

// The prefix test spares devices another node has claimed meanwhile.
const Script& leave() {
  static const Script s = make(R"LUA(
local me, now = ARGV[1], ARGV[2]
for _, vx in ipairs(redis.call('SMEMBERS', 'vx:nodedevs:' .. me)) do
  local v = redis.call('GET', 'vx:dev:' .. vx)
  if v and string.sub(v, 1, #me + 1) == me .. ' ' then forget(me, vx, now, true) end
end
redis.call('DEL', 'vx:nodedevs:' .. me, 'vx:alive:' .. me)
redis.call('SREM', 'vx:nodes', me)
return 0
)LUA");
  return s;
}

}  // namespace vx::server::redis_scripts
