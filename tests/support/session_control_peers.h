// SPDX-License-Identifier: GPL-3.0-or-later
// SessionControlPeers: a host and a client SessionControl joined back to back
// for tests. Each side has a FakeSessionControlContext and a real session
// cipher derived the way a session derives it (two device key pairs, one
// nonce), and whatever one side sends is delivered, encrypted, to the other
// side's onFrame through the scheduler. Tests can also read what a side sent
// (decrypted with the peer's cipher) and hand either side a hand-made
// message as if the peer had sent it. Create it inside a
// ScopedVirtualScheduler and run the scheduler's posted work to deliver.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/services/crypto/session_cipher.h"
#include "app/services/session/control/session_control.h"
#include "base/json.h"
#include "tests/support/fake_session_control_context.h"

namespace vx::test {

class SessionControlPeers {
 public:
  static constexpr const char* kHostId = "987654324";
  static constexpr const char* kClientId = "123456782";

  SessionControlPeers();
  ~SessionControlPeers();

  FakeSessionControlContext host{SessionRole::host};
  FakeSessionControlContext client{SessionRole::client};
  std::shared_ptr<SessionControl> hostControl;
  std::shared_ptr<SessionControl> clientControl;

  SessionCipher& hostCipher() { return *hostCipher_; }
  SessionCipher& clientCipher() { return *clientCipher_; }

  // Messages a side sent, in order (all, or those of one "t").
  std::vector<Json> sentByHost(const std::string& type = "") const;
  std::vector<Json> sentByClient(const std::string& type = "") const;

  // A message as the peer would send it: encrypted with the peer's cipher
  // and handed to this side's onFrame at once.
  void fromClient(const Json& message);
  void fromHost(const Json& message);
  // A raw frame handed to one side.
  void frameToHost(Bytes frame);
  void frameToClient(Bytes frame);

 private:
  static std::vector<Json> decode(const std::vector<Bytes>& frames, const SessionCipher& cipher,
                                  const std::string& type);
  std::shared_ptr<SessionCipher> hostCipher_;
  std::shared_ptr<SessionCipher> clientCipher_;
};

}  // namespace vx::test
