// SPDX-License-Identifier: GPL-3.0-or-later
// RealSessionPair: two session engines, a host and a client, each with its
// own signaling client registered at a real vexel-server on loopback, over
// the real GStreamer stack on the X server named by $DISPLAY. The host checks
// the client's proof against its session password and starts with the
// rights the test grants; the host's input channel is a scripted fake
// reporting one 1920 x 1080 monitor unless the test hands in another channel
// (e.g. the real shell input channel). Owns the server, a temporary
// directory (the client's downloads land in downloadsDir, the host's in
// hostDownloadsDir) and a capture of the log. Main thread; drives the loop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/session/session_engine.h"
#include "base/stream.h"
#include "tests/support/log_capture.h"
#include "tests/support/real_session_device.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace vx::test {

class RealSessionPair {
 public:
  static constexpr const char* kPassword = "7Kq2Xw9p";

  struct Options {
    std::vector<SessionRight> requested{SessionRight::control, SessionRight::files};
    std::vector<SessionRight> granted{SessionRight::control, SessionRight::files};
    // Null: the host's scripted FakeNativeChannel (host->native).
    std::shared_ptr<NativeChannel> hostInput;
    std::shared_ptr<Clipboard> hostClipboard;
    std::shared_ptr<Clipboard> clientClipboard;
    SessionEngine::DeviceTokenForLink deviceTokenForLink;
  };

  RealSessionPair();
  ~RealSessionPair();
  RealSessionPair(const RealSessionPair&) = delete;
  RealSessionPair& operator=(const RealSessionPair&) = delete;

  // Starts the server, registers both devices and makes their engines.
  ::testing::AssertionResult start(Options options);
  ::testing::AssertionResult start();
  // The client asks; true once both engines are connected.
  ::testing::AssertionResult connect();
  // Writes the captured log (the engines' account of what went wrong).
  void printLog() const;

  // Runs the loop until the client's renderer shows a whole frame of w x h.
  bool framesOfSize(int w, int h, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // The host's video sender, or nullptr.
  std::shared_ptr<webrtc::RtpSender> hostVideoSender() const;
  // The tapped channel with this label on either side, or nullptr.
  std::shared_ptr<TappedDataChannel> hostChannel(const std::string& label) const;
  std::shared_ptr<TappedDataChannel> clientChannel(const std::string& label) const;
  // A second cipher with the client's session key and direction, as a
  // modified client would hold it: frames it encrypts pass the host's check.
  // Its counter starts far above the real client's. Null before a request
  // was accepted.
  std::unique_ptr<SessionCipher> clientCipherCopy() const;

  LogCapture logs;
  TempDir dir;
  ServerProcess server;
  std::unique_ptr<RealSessionDevice> host;
  std::unique_ptr<RealSessionDevice> client;
  std::string downloadsDir;
  std::string hostDownloadsDir;
  // Requests are refused with "declined" while set.
  bool refuseRequests = false;
  ProofResult proof = ProofResult::invalid;
  long long connectMillis = 0;
  // The request the host accepted last.
  std::optional<IncomingMessage> accepted;

 private:
  Task<void> accept(IncomingMessage incoming);

  Options options_;
  Subscription incomingSub_;
};

}  // namespace vx::test
