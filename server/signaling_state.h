// SPDX-License-Identifier: GPL-3.0-or-later
// SignalingState: what the signaling hub shares with the other nodes of a
// deployment: which node holds a device's socket, the request table, the
// rate-limit counters (per device and per address), the hosts that gave a
// device a session, one-time link codes, and the relays and presence
// changes that cross nodes. The hub keeps its own sockets and watch lists; everything a
// decision about another device needs goes through here, one operation per
// message so that a shared engine can decide it atomically. One node alone
// uses LocalSignalingState (memory, answers at once); several nodes use
// RedisSignalingState. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/task.h"
#include "protocol/signaling/signaling_values.h"
#include "server/presence_registry.h"

namespace vx::server {

// Hosts remembered per client device as having given it a session.
constexpr std::size_t kMaxSessionGivers = 256;

// Where a frame for another device went.
enum class Delivery {
  kHere,       // its socket is on this node: the hub delivers it
  kForwarded,  // handed to the node that holds its socket
  kOffline,    // no node holds its socket
  kDropped,    // not relayable: unknown request, or a sender outside it
};

// Where a frame went, and the device it was for.
struct Routed {
  Delivery delivery = Delivery::kDropped;
  std::string vxId;
};

struct ConnectAttempt {
  std::string req;
  std::string clientId;
  std::string hostId;
  bool trustRefused = false;  // a "trusted" request the host's account trust does not allow
  std::string incoming;       // the "incoming" frame for the host
};

struct ConnectOutcome {
  enum Kind { kDelivered, kSenderLimited, kHostOffline, kHostLimited, kNotTrusted, kRequestInUse };
  Kind kind = kDelivered;
  Delivery delivery = Delivery::kHere;  // for kDelivered
  std::int64_t waitMicros = 0;          // for the two limits
};

class SignalingState {
 public:
  // What other nodes tell this one; the hub sets them.
  struct Events {
    // A frame relayed from another node to a device of this node.
    std::function<void(const std::string& vxId, const std::string& frame)> deliver;
    // The device registered on another node: the socket conn here must go.
    std::function<void(const std::string& vxId, ConnId conn)> replaced;
    // A device on another node came or went.
    std::function<void(const PresenceItem&)> presence;
    // The device's account link or trust changed (on the node that serves it).
    std::function<void(const std::string& vxId)> trustChanged;
    // Another node ended without saying so: its devices are offline since `at`.
    std::function<void(const std::vector<std::string>& vxIds, std::int64_t at)> lost;
    // The shared state is out of reach: the node can no longer speak for its
    // sockets, which must go so that their devices come back elsewhere.
    std::function<void()> unavailable;
  };

  virtual ~SignalingState() = default;
  virtual void listen(Events events) = 0;

  // Counts one new device for an address key; the wait (microseconds) when
  // the address is over its limit.
  virtual Task<std::optional<std::int64_t>> admitNewDevice(const std::string& addressKey) = 0;

  // The device now speaks through conn on this node. True when another node
  // held its socket until now (that node closes it).
  virtual Task<bool> claim(const std::string& vxId, ConnId conn, std::int64_t nowMillis) = 0;
  // conn no longer speaks for the device. True when it still did (so the
  // device is offline now; other nodes are told when `announce`).
  virtual Task<bool> release(const std::string& vxId, ConnId conn, std::int64_t nowMillis, bool announce) = 0;
  // For each ID, whether a socket on another node speaks for it.
  virtual Task<std::vector<bool>> onlineElsewhere(const std::vector<std::string>& vxIds) = 0;
  // The same for one device, answered before returning (for REST answers).
  virtual bool onlineElsewhereNow(const std::string& vxId) = 0;

  // The session-request steps, each decided as a whole: the sender's and
  // host's rate limits, the host's presence, the request table and the
  // delivery of the frame.
  virtual Task<ConnectOutcome> connect(const ConnectAttempt& attempt) = 0;
  // The host's answer: delivered to the request's client when hostId is the
  // request's host; an acceptance keeps the request (and lets the client
  // watch the host's presence), a refusal ends it.
  virtual Task<Routed> answer(const std::string& req, const std::string& hostId, bool accepted,
                              const std::string& frame) = 0;
  // "sdp", "ice" or "bye" from one device of the request to the other (`to`).
  virtual Task<Delivery> relay(const std::string& req, const std::string& fromId, const std::string& to,
                               const std::string& type, const std::string& frame) = 0;
  // The device's trust changed here but its socket is on another node.
  virtual void forwardTrustChange(const std::string& vxId) = 0;

  // Hosts that accepted one of clientId's requests (bounded).
  virtual Task<std::vector<std::string>> sessionGivers(const std::string& clientId) = 0;
  // Removed devices: forget what is kept about them.
  virtual void forgetDevices(const std::vector<std::string>& vxIds) = 0;

  // A one-time link code for hostId when it is the host of the accepted
  // request req; none otherwise.
  virtual Task<std::optional<std::string>> issueLinkCode(const std::string& req, const std::string& hostId) = 0;
  // The device a live code was issued to; the code is used up either way.
  // Answered before returning (for REST answers).
  virtual std::optional<std::string> redeemLinkCode(const std::string& code) = 0;

  // The node stops: its devices are gone from the shared state at once.
  virtual void leave() {}

  // Forgets what expired (one node; a shared engine expires entries itself).
  virtual void sweep() = 0;
  // Requests known, where countable (0 otherwise).
  virtual std::size_t knownRequests() const = 0;
};

}  // namespace vx::server
