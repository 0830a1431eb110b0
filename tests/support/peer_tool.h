// SPDX-License-Identifier: GPL-3.0-or-later
// What the test peer programs (test_host_peer, test_client_peer) share:
// their command-line options, the trust of a test server's certificate, the
// main loop that SIGTERM ends, and the lines through which a test follows
// them: "ice <url> user <name>" for each relay the server handed out (the
// user name only; the credential is a secret and never printed),
// "phase <name> [reason]" at each change of the session and
// "transport <p2p|relay>" once the statistics know the path. Main thread.
#pragma once

#include <memory>
#include <string>

#include "base/stream.h"
#include "protocol/enums.h"
#include "protocol/signaling/signaling_registration.h"

namespace vx {
class SessionEngine;
}

namespace vx::test {

// The value of --name=VALUE among argv, or fallback.
std::string peerOption(int argc, char** argv, const std::string& name, const std::string& fallback = {});
// Trusts the PEM certificate named by --ca (if given) for every TLS
// connection of this process; false (with a message) when it cannot be read.
bool trustPeerCa(int argc, char** argv);
// Runs the main loop until SIGTERM.
void runUntilTerminated();
// Prints one "ice" line per TURN URL of the registered answer.
void printIceServers(const RegisteredMessage& registered);

// Prints the phase and transport lines of one session engine while alive.
class EngineReport {
 public:
  explicit EngineReport(const std::shared_ptr<SessionEngine>& engine);
  EngineReport(const EngineReport&) = delete;
  EngineReport& operator=(const EngineReport&) = delete;

 private:
  Subscription watch_;
  SessionPhase phase_ = SessionPhase::idle;
  Transport transport_ = Transport::unknown;
};

}  // namespace vx::test
