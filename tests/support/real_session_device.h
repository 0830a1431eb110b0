// SPDX-License-Identifier: GPL-3.0-or-later
// RealSessionDevice: one device of a two-engine session test: its keys, its
// signaling client registered at a real vexel-server, its recording WebRTC
// stack over GStreamer and, once made, its session engine. The host's input
// channel is either the given channel (e.g. the real shell channel) or a
// FakeNativeChannel the test scripts. Main thread; drives the real loop.
#pragma once

#include <memory>
#include <string>

#include "app/services/crypto/crypto_service.h"
#include "app/services/desktop/clipboard.h"
#include "app/services/desktop/native_channel.h"
#include "app/services/session/session_engine.h"
#include "app/services/signaling/signaling_client.h"
#include "tests/support/fake_native_channel.h"
#include "tests/support/recording_webrtc_stack.h"

namespace vx::test {

class RealSessionDevice {
 public:
  // Registers at the signaling service (throws when that fails).
  RealSessionDevice(const std::string& signalingUrl, SessionRole role, std::string name);
  ~RealSessionDevice();
  RealSessionDevice(const RealSessionDevice&) = delete;
  RealSessionDevice& operator=(const RealSessionDevice&) = delete;

  struct EngineOptions {
    std::string downloads;
    // Null: `native`, the scripted fake.
    std::shared_ptr<NativeChannel> input;
    std::shared_ptr<Clipboard> clipboard;
    SessionEngine::DeviceTokenForLink deviceTokenForLink;
  };
  std::shared_ptr<SessionEngine> makeEngine(const EngineOptions& options);

  // The peer connection behind the engine (the latest one made), or nullptr.
  std::shared_ptr<TappingPeerConnection> pc() const;

  const SessionRole role;
  const std::string name;
  std::shared_ptr<CryptoService> crypto = std::make_shared<CryptoService>();
  DeviceKeyPair keys;
  std::shared_ptr<SignalingClient> signaling;
  std::string id;
  std::shared_ptr<RecordingWebRtcStack> stack = std::make_shared<RecordingWebRtcStack>();
  std::shared_ptr<FakeNativeChannel> native = std::make_shared<FakeNativeChannel>();
  std::shared_ptr<SessionEngine> engine;
};

}  // namespace vx::test
