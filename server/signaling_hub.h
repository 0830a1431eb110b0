// SPDX-License-Identifier: GPL-3.0-or-later
// SignalingHub: the signaling service's logic, independent of the transport.
// It keeps every open connection, binds a connection to a device ID once the
// device proves its token, answers "register", "ping" and "presence_sub",
// turns "connect" into "incoming" under the sender's registered identity,
// relays "answer", "sdp", "ice" and "bye" only between the two devices of a
// known request, and gives the host of an accepted request one-time link
// codes ("link_code_request" -> "link_code"). It enforces the per-connection limits (message rate,
// idle time-out) and writes one log line per connection event, never a
// token or key. What other nodes must see (where each device is connected,
// the request table, the rate limits, relays and presence across nodes)
// goes through its SignalingState; a connection's frames are handled one
// after another, each after the previous one's answer from that state.
// Main thread only; timers come from the current scheduler.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/json.h"
#include "base/lifetime.h"
#include "base/task.h"
#include "base/timer.h"
#include "server/address_counter.h"
#include "server/device_store.h"
#include "server/device_trust_source.h"
#include "server/ice_servers.h"
#include "server/link_codes.h"
#include "server/presence_registry.h"
#include "server/rate_limiter.h"
#include "server/server_config.h"
#include "server/signaling_peer.h"
#include "server/signaling_state.h"
#include "server/signaling_wire.h"

namespace vx::server {

// Counters for tests, benchmarks and the shutdown summary.
struct SignalingStats {
  std::size_t connections = 0;
  std::size_t onlineDevices = 0;
  std::size_t knownRequests = 0;
  std::uint64_t relayed = 0;         // frames delivered to a device of this node by another device
  std::uint64_t forwarded = 0;       // frames handed to another node for its device
  std::uint64_t droppedRelays = 0;   // relays refused (unknown request, wrong pair, offline peer)
  std::uint64_t rejectedFrames = 0;  // frames answered with "error" and dropped
};

class SignalingHub {
 public:
  // shared: the state several nodes share; none keeps it in memory (one node).
  SignalingHub(DeviceStore& store, SignalingLimits limits, IceServers ice, SignalingState* shared = nullptr);
  SignalingHub(const SignalingHub&) = delete;
  SignalingHub& operator=(const SignalingHub&) = delete;
  ~SignalingHub();

  // A socket opened; its events are reported with the returned id.
  ConnId open(std::shared_ptr<SignalingPeer> peer);
  void receiveText(ConnId id, std::string_view text);
  void receiveBinary(ConnId id);
  // The transport closed the socket (the peer left, or an error such as an
  // oversized frame, named in `why`).
  void closed(ConnId id, int code, const std::string& why);

  // Closes every connection (going away) and records when each device was
  // last seen. Idempotent.
  void dispose();

  SignalingStats stats() const;
  // The connection of this node that currently speaks for vxId, if online.
  std::optional<ConnId> connectionOf(const std::string& vxId) const;
  // Whether the device is online on any node.
  bool isOnline(const std::string& vxId);

  // Where account links and trust come from; none (the default) means no
  // account service: every device is unlinked and untrusted.
  void setTrustSource(DeviceTrustSource* source) { trust_ = source; }
  // The device's link or trust may have changed: when it is connected and
  // what "registered" told it no longer holds, it gets a new "registered"
  // (with an empty "device_token": it keeps the one it has).
  void refreshTrust(const std::string& vxId);

  // Told the IDs of devices removed for being away longer than the
  // retention (so that their account links go too).
  void setDevicesRemovedHandler(std::function<void(const std::vector<std::string>&)> handler) {
    devicesRemoved_ = std::move(handler);
  }
  // Removes the devices away longer than the retention now (the hub also
  // does so every limits.retentionSweep); returns how many.
  std::size_t removeAbsentDevices();

  // The device a one-time link code was issued to (the code is used up);
  // none for an unknown, used or expired code.
  std::optional<std::string> redeemLinkCode(const std::string& code);

 private:
  // Account trust as "registered" reports it.
  struct TrustView {
    bool linked = false;
    bool trusted = false;
    std::string reason;  // "" when trusted
    std::string accountId;
    friend bool operator==(const TrustView&, const TrustView&) = default;
  };
  struct Connection {
    ConnId id = 0;
    std::shared_ptr<SignalingPeer> peer;
    std::string address;
    std::string vxId;                              // "" until registered
    std::string tokenHash;                         // of the token this socket proved
    std::string pubkey;                            // as registered
    bool trustedOptIn = false;                     // as registered
    std::optional<TrustView> sentTrust;            // what the last "registered" said
    std::optional<std::int64_t> iceRenewAtMillis;  // when its relay credentials need renewing
    std::int64_t lastFrameMicros = 0;
    int droppedInARow = 0;  // frames refused by the message rate since the last accepted one
    // Frames admitted but not handled yet (none: a binary frame), and
    // whether a handler is working through them.
    std::deque<std::optional<std::string>> inbox;
    bool draining = false;
  };
  // How a device's socket leaves: watchers are told it went offline; or a
  // newer socket on this node already speaks for it; or the node is stopping
  // (the shared state learns it all at once).
  enum class Leave { kAnnounce, kReplaced, kShutdown };

  Connection* find(ConnId id);
  bool admitFrame(Connection& c);
  void enqueue(Connection& c, std::optional<std::string> text);
  Task<void> drain(ConnId id);
  Task<void> handleFrame(ConnId id, std::optional<std::string> text);
  Task<void> dispatch(ConnId id, const Json& msg, const std::string& type);
  void sendError(Connection& c, const std::optional<std::string>& req, const std::string& code,
                 const std::string& message, std::int64_t retryAfter = 0);
  // Forgets a connection (offline pushes when it spoke for a device), then
  // closes its socket with code.
  void drop(ConnId id, int code, const std::string& reason, Leave leave);
  void unbindDevice(Connection& c, Leave leave);
  Task<void> releaseDevice(std::string vxId, ConnId conn, std::int64_t at, bool announceOffline);
  void announce(const std::string& vxId, bool online, std::int64_t lastSeenMillis);
  void sweep();
  void renewIceCredentials();

  // Message handlers (signaling_hub_messages.cc). They find their
  // connection again after every wait: it may have closed meanwhile.
  Task<void> onRegister(ConnId id, RegisterMessage msg);
  Task<void> bindDevice(ConnId id, std::string vxId);
  void onPing(Connection& c);
  Task<void> onPresenceSub(ConnId id, PresenceSubMessage msg);
  Task<void> onConnect(ConnId id, ConnectMessage msg);
  // `text` is the frame as relayed (SignalingWire::relay).
  Task<void> onAnswer(ConnId id, AnswerMessage msg, std::string text);
  Task<void> onPeerRelay(ConnId id, std::string req, std::string to, std::string type, std::string text);
  Task<void> onLinkCodeRequest(ConnId id, LinkCodeRequestMessage msg);
  // The ids of a "presence_sub" that the device may watch.
  Task<std::vector<std::string>> watchable(std::string vxId, std::vector<std::string> ids);
  // Counts where a relay went; delivers it when its device is on this node.
  void relayed(Delivery where, const std::string& vxId, const std::string& text);
  bool deliver(const std::string& vxId, const std::string& text);
  // Events from other nodes (signaling_hub_nodes.cc).
  void listenToOtherNodes();
  void onReplacedElsewhere(const std::string& vxId, ConnId conn);
  void onDevicesLost(const std::vector<std::string>& vxIds, std::int64_t at);
  void onStateUnavailable();
  // Account trust (signaling_hub_trust.cc).
  TrustView trustFor(const std::string& vxId, bool optIn);
  void sendRegistered(Connection& c, const std::string& deviceToken);
  bool trustedConnectAllowed(const Connection& client, const std::string& hostId);
  bool hostOptedIn(const std::string& hostId);
  void refreshLocalTrust(const std::string& vxId);
  PresenceItem presenceOf(const std::string& vxId, bool onlineElsewhere);

  DeviceStore& store_;
  DeviceTrustSource* trust_ = nullptr;
  SignalingLimits limits_;
  IceServers ice_;
  std::unordered_map<ConnId, Connection> conns_;
  std::unordered_map<std::string, ConnId> online_;  // device ID -> the connection of this node speaking for it
  PresenceRegistry presence_;
  std::unique_ptr<SignalingState> ownState_;  // one node: in memory
  SignalingState* state_;
  RateLimiter frameLimiter_;    // per connection
  AddressCounter openSockets_;  // per address key (IPv6: /64), on this node
  Timer sweepTimer_;
  Timer retentionTimer_;
  std::function<void(const std::vector<std::string>&)> devicesRemoved_;
  ConnId nextId_ = 1;
  bool disposed_ = false;
  SignalingStats counters_;
  Lifetime lifetime_;  // handlers waiting on the shared state check it
};

}  // namespace vx::server
