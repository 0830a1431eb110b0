// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/session_control_peers.h"

#include "app/services/crypto/crypto_service.h"
#include "base/json_read.h"

namespace vx::test {

SessionControlPeers::SessionControlPeers() {
  CryptoService crypto;
  const DeviceKeyPair clientKeys = crypto.generateDeviceKeyPair();
  const DeviceKeyPair hostKeys = crypto.generateDeviceKeyPair();
  const Bytes nonce = crypto.randomNonce();
  // Both derivations use the same nonce with keys and ids mirrored; the flag is true for the
  // client. That is what lets each side decrypt the other's frames.
  clientCipher_ = crypto.deriveSessionCipher(true, clientKeys, kClientId, kHostId, hostKeys.publicKey, nonce);
  hostCipher_ = crypto.deriveSessionCipher(false, hostKeys, kHostId, kClientId, clientKeys.publicKey, nonce);

  host.session.remotePeer = RemotePeer{kClientId, "", "", "", ""};
  // A plain pointer: ownership stays with hostCipher_, which must live as long as the control uses
  // it.
  host.cipher = hostCipher_.get();
  client.session.remotePeer = RemotePeer{kHostId, "", "", "", ""};
  client.cipher = clientCipher_.get();

  hostControl = SessionControl::create(host);
  clientControl = SessionControl::create(client);
  // Connected only now because each direction needs the other control to exist. The weak pointers
  // keep neither control alive, and a frame for one that is gone is dropped.
  std::weak_ptr<SessionControl> toClient = clientControl;
  std::weak_ptr<SessionControl> toHost = hostControl;
  host.deliver = [toClient](Bytes frame) {
    if (auto c = toClient.lock()) spawn(c->onFrame(std::move(frame)));
  };
  client.deliver = [toHost](Bytes frame) {
    if (auto c = toHost.lock()) spawn(c->onFrame(std::move(frame)));
  };
}

SessionControlPeers::~SessionControlPeers() {
  // Runs while the ciphers and contexts still exist, as members are destroyed after this body.
  hostControl->dispose();
  clientControl->dispose();
}

std::vector<Json> SessionControlPeers::decode(const std::vector<Bytes>& frames, const SessionCipher& cipher,
                                              const std::string& type) {
  std::vector<Json> out;
  for (const Bytes& frame : frames) {
    Json message = parseJson(cipher.decryptText(frame));
    // A message without "t" counts as "", so it appears only in the unfiltered list.
    if (type.empty() || message.value("t", "") == type) out.push_back(std::move(message));
  }
  return out;
}

std::vector<Json> SessionControlPeers::sentByHost(const std::string& type) const {
  return decode(host.sentFrames, *clientCipher_, type);
}

std::vector<Json> SessionControlPeers::sentByClient(const std::string& type) const {
  return decode(client.sentFrames, *hostCipher_, type);
}

// Uses the same cipher object as the client's control, so hand-made and real frames share one send
// counter.
void SessionControlPeers::fromClient(const Json& message) { frameToHost(clientCipher_->encryptText(message.dump())); }

void SessionControlPeers::fromHost(const Json& message) { frameToClient(hostCipher_->encryptText(message.dump())); }

void SessionControlPeers::frameToHost(Bytes frame) { spawn(hostControl->onFrame(std::move(frame))); }

void SessionControlPeers::frameToClient(Bytes frame) { spawn(clientControl->onFrame(std::move(frame))); }

}  // namespace vx::test
