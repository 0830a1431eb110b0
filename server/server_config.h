// SPDX-License-Identifier: GPL-3.0-or-later
// ServerConfig: everything vexel-server is told at start (flags, or a test
// building a server in-process). Plain value; any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace vx::server {

// One STUN or TURN entry handed to devices in "registered".
struct IceServerEntry {
  std::string url;  // "stun:host:port" or "turn:host:port[?transport=...]"
  std::string username;
  std::string credential;

  // The WebRTC ICE-server dictionary: {"urls", "username", "credential"}.
  Json toJson() const;
};

// Limits of the signaling service. Rates are "count per window"; a device
// may spend a whole window's count in one burst.
struct SignalingLimits {
  int connectsPerMinute = 20;                     // "connect" messages from one device
  int requestsPerHostPerMinute = 30;              // "connect" messages reaching one host
  int messagesPerSecond = 50;                     // frames on one connection (burst: two seconds' worth)
  std::chrono::milliseconds idleTimeout{60'000};  // no frame for this long closes the socket
  std::uint64_t maxFrameBytes = 64 * 1024;
  // Frames waiting for a device that does not read them; past this the
  // socket is closed at once (the close frame would wait behind them).
  std::size_t maxQueuedBytes = 1024 * 1024;
  std::size_t maxPresenceIds = 1000;  // identifiers in one "presence_sub"
  int incomingExpiresInSeconds = 60;  // "expires_in" of every "incoming"
  // An unanswered request is forgotten this long after its "connect" (the
  // host's own "timeout" answer comes shortly after "expires_in").
  std::chrono::milliseconds pendingRequestLifetime{120'000};
  // An answered request stays relayable this long after its last relay.
  std::chrono::milliseconds sessionRequestLifetime{24 * 3600 * 1000};
  // New devices (registrations without a known token) from one address
  // (IPv6: one /64) per hour, as a burst and then at that rate.
  int newDevicesPerAddressPerHour = 60;
  // Signaling sockets one address (IPv6: one /64) may hold open.
  std::size_t socketsPerAddress = 256;
  // A device not seen for this long is removed and its ID retired.
  std::chrono::hours deviceRetention{180 * 24};
  // How often such devices are looked for.
  std::chrono::milliseconds retentionSweep{3600 * 1000};
};

// Connections the network core keeps, decided at accept before anything is
// read. Per address key: IPv4 address, IPv6 /64.
struct ConnectionLimits {
  std::size_t perAddress = 320;                // open TCP connections of one address (signaling sockets: 256)
  int ratePerAddressPerMinute = 240;           // new connections of one address, a minute's worth in one burst
  std::size_t total = 0;                       // open connections of the server; 0: the descriptor limit less 96
  std::size_t reserve = 0;                     // last places of total, only for addresses holding few; 0: total / 8
  std::size_t fewConnections = 4;              // what "few" is
  std::chrono::milliseconds closeGrace{2000};  // a socket the server closes is cut after this at the latest
};

// Settings of the account service.
struct AccountLimits {
  std::chrono::seconds accessTokenTtl{15 * 60};
  std::chrono::seconds refreshTokenTtl{30 * 24 * 3600};
  std::size_t maxBodyBytes = 64 * 1024;  // larger request bodies: 413
  // Failed sign-in, refresh or code attempts within the window before 429.
  int failuresPerAccount = 10;
  int failuresPerAddress = 50;
  std::chrono::milliseconds failureWindow{15 * 60 * 1000};
  // Past twice failuresPerAccount failures of one account from all addresses
  // (more than one address can make), each
  // sign-in (but from a device the account knows) waits after the latest
  // failure: first this, doubling per failure up to accountDelayMax.
  std::chrono::milliseconds accountDelayFirst{1000};
  std::chrono::milliseconds accountDelayMax{60'000};
  // What one account keeps and how fast it may change it: past
  // maxSessionRecords the oldest records are dropped; one GET of contacts
  // or records answers at most maxPageItems; writes (contacts, records,
  // access lists) per minute, a minute's worth in one burst.
  std::size_t maxSessionRecords = 1000;
  std::size_t maxPageItems = 1000;
  int writesPerAccountPerMinute = 120;
  int registrationsPerAddressPerHour = 20;
  int telemetryPerAddressPerHour = 60;
  // Password hashes running at once (64 MiB each); more sign-ins get 503.
  std::size_t maxPasswordJobs = 4;
  // Tests only: the cheapest Argon2id parameters instead of the interactive ones.
  bool minimumPasswordCost = false;
};

struct ServerConfig {
  std::string listenHost = "127.0.0.1";
  int listenPort = 7700;  // 0: any free port (tests)
  std::string dbPath = "vexel-server.db";
  // Set: accounts, devices, tokens and trust live in this PostgreSQL
  // database (shared by several nodes) instead of the SQLite file.
  std::string postgresUrl;
  // Set: several nodes share the signaling state (who is online where,
  // presence, requests, rate limits, relays) through this Redis server.
  std::string redisUrl;
  std::string tlsCertPath;  // both set: HTTPS/WSS only
  std::string tlsKeyPath;
  std::vector<IceServerEntry> iceServers;
  // With a secret, TURN entries without a user get time-limited credentials
  // of this lifetime (coturn's use-auth-secret), renewed before they expire.
  std::string turnSecret;
  std::chrono::seconds turnCredentialTtl{24 * 3600};
  SignalingLimits limits;
  ConnectionLimits connections;
  AccountLimits accounts;
  // Threads of the network core (sockets, HTTP, WebSocket framing, TLS); the
  // services run on the main loop whatever this is.
  int networkThreads = 1;
  // "beast", or "soup" for the earlier libsoup core when the build has it
  // (VX_SERVER_SOUP_CORE; kept for comparison in the load benchmark).
  std::string core = "beast";

  bool tlsEnabled() const { return !tlsCertPath.empty() && !tlsKeyPath.empty(); }
  // The "ice" object of "registered": {"iceServers": [...]}.
  Json iceJson() const;
};

}  // namespace vx::server
