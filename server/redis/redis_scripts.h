// SPDX-License-Identifier: GPL-3.0-or-later
// The Lua scripts through which the nodes change their shared signaling
// state in Redis. Each one decides one message as a whole (Redis runs a
// script atomically), so that no other node sees half of it. Keys:
//   vx:alive:NODE     a node's heartbeat (expires when the node stops beating)
//   vx:nodes          the nodes that may still have devices
//   vx:nodedevs:NODE  the devices a node holds
//   vx:dev:VXID       "NODE CONN": the socket that speaks for a device
//   vx:req:REQ        a session request: c (client), h (host), a (accepted)
//   vx:rl:KIND:KEY    a rate limiter's next allowed time (microseconds)
//   vx:givers:VXID    hosts that accepted one of the device's requests
//   vx:lc:HASH        a one-time link code's device; vx:lcs:VXID its codes
// Channels: vx:n:NODE (frames, replacements and trust changes for a node's
// devices) and vx:presence ("NODE VXID 0|1 MILLIS", from the node that saw it).
#pragma once

#include <string>

namespace vx::server::redis_scripts {

// A script and its SHA-1 (for EVALSHA).
struct Script {
  std::string text;
  std::string sha;
};

// ARGV: me, vx, conn, now. 1 when another live node held the device.
const Script& claim();
// ARGV: me, vx, conn, now, announce. 1 when conn still held the device.
const Script& release();
// ARGV: me, ids... For each: 1 when a live node other than me holds it.
const Script& onlineElsewhere();
// ARGV: key, interval, tolerance (microseconds). 0 or the wait.
const Script& limit();
// ARGV: me, client, host, req, cI, cT, hI, hT, trustRefused, pendingMs, frame.
// {kind, wait or delivery}.
const Script& connect();
// ARGV: me, req, host, accepted, sessionMs, giversMax, giversTtlMs, frame.
// {delivery, client}.
const Script& answer();
// ARGV: me, req, from, to, type, sessionMs, frame. The delivery.
const Script& relay();
// ARGV: me, vx. Tells the node that holds vx (when another) about a trust change.
const Script& trust();
// ARGV: req, host, hash, lifetimeMs, perDevice. 1 when stored.
const Script& linkCode();
// ARGV: me, ttlMs, now, maxDevices, first. {expired, lost devices...}.
const Script& heartbeat();
// ARGV: me, now. Gives up every device of me; the node is gone.
const Script& leave();

// Delivery codes the scripts return.
enum DeliveryCode { kDropped = 0, kHere = 1, kForwarded = 2, kOffline = 3 };

}  // namespace vx::server::redis_scripts
