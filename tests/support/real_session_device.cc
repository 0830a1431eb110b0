// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/real_session_device.h"

#include <chrono>
#include <utility>

#include "app/services/desktop/input_injector.h"
#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "tests/support/loop.h"

namespace vx::test {

using namespace std::chrono_literals;

// Brings up one real endpoint of a session test and takes it down again. The constructor makes the
// key pair, registers and waits up to 15 s for the assigned id, so that makeEngine can pass on a
// complete identity. The engine shares the device's signaling client and recording stack, and
// through that stack pc() finds the connection the engine made. On destruction the engine is
// disposed of before the signaling client it uses.
RealSessionDevice::RealSessionDevice(const std::string& signalingUrl, SessionRole role, std::string name)
    : role(role),
      name(std::move(name)),
      signaling(SignalingClient::create(signalingUrl, std::make_shared<SoupWebSocketConnector>())) {
  keys = crypto->generateDeviceKeyPair();
  // The parameter called name was moved from in the initialiser list, so the member must be
  // reached through this.
  RegisterMessage reg{keys.publicKeyBase64(), std::nullopt, this->name, "Debian 12", "1.0.0", true, "", false};
  auto task = signaling->connect(reg);
  id = await(task, 15s).vxId;
}

RealSessionDevice::~RealSessionDevice() {
  if (engine) engine->dispose();
  signaling->dispose();
  // The clean-up's last steps run on the loop.
  runLoopFor(100ms);
}

std::shared_ptr<SessionEngine> RealSessionDevice::makeEngine(const EngineOptions& options) {
  SessionEngine::Params p;
  p.crypto = crypto;
  p.injector = std::make_shared<InputInjector>(options.input ? options.input : native);
  p.localId = id;
  p.keyPair = keys;
  p.localName = name;
  p.role = role;
  p.signaling = signaling;
  p.webrtc = stack;
  p.clipboard = options.clipboard;
  p.deviceTokenForLink = options.deviceTokenForLink;
  p.fileDirectories = FileTransferService::Directories{options.downloads, options.downloads};
  engine = SessionEngine::create(std::move(p));
  return engine;
}

std::shared_ptr<TappingPeerConnection> RealSessionDevice::pc() const {
  return stack->made.empty() ? nullptr : stack->made.back();
}

}  // namespace vx::test
