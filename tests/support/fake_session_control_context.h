// SPDX-License-Identifier: GPL-3.0-or-later
// FakeSessionControlContext: the engine side of SessionControl for tests.
// It holds the session state the protocol reads and writes (`session`), records
// every request the protocol makes of the engine in `trail` (one line each,
// in order; a state update as one line per field it changed, then "notify":
// "state rights control,files", "state viewOnly true", "notify",
// "event clipboard", "end ended_by_host false", ...), records every frame
// sent, and drives a real InputInjector over a FakeNativeChannel and a
// FakeClipboard. Sent frames go to `deliver` (when set) through the
// scheduler, as a data channel delivers them to the peer. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/session/control/session_control_context.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/fake_native_channel.h"

namespace vx::test {

class FakeSessionControlContext : public SessionControlContext {
 public:
  explicit FakeSessionControlContext(SessionRole role);

  // role is the constructor's and the control channel is open; remotePeer
  // names the other side.
  SessionState session;
  // The session cipher (none: nothing can be sent).
  SessionCipher* cipher = nullptr;
  std::vector<std::string> trail;
  std::vector<Bytes> sentFrames;
  std::vector<Bytes> screenshots;
  // When set, sendControlFrame raises this error.
  std::optional<std::string> failSends;
  // Receives every sent frame, posted on the scheduler.
  std::function<void(Bytes)> deliver;

  std::shared_ptr<FakeNativeChannel> channel = std::make_shared<FakeNativeChannel>();
  InputInjector input{channel};
  FakeClipboard systemClipboard;
  DeviceTokenForLink tokenForLink;
  OnLinkedByPeer linkedByPeer;

  // Entries of `trail` that start with `prefix`.
  std::vector<std::string> trailOf(const std::string& prefix) const;
  std::size_t notifications() const { return trailOf("notify").size(); }

  SessionRole role() const override { return session.role; }
  std::string remotePeerId() const override { return session.remotePeer ? session.remotePeer->vxId : std::string(); }
  const SessionState& state() const override { return session; }
  void updateState(const std::function<void(SessionState&)>& change) override;

  Task<void> switchScreen(std::int64_t index) override;
  Task<void> applyQuality(QualityMode mode) override;
  Task<void> end(std::string reason, bool notifyRemote) override;
  void publishEvent(SessionEvent event) override;
  void emitScreenshot(const Bytes& png) override;
  void notifyObservers() override;

  InputInjector& injector() override { return input; }
  Clipboard& clipboard() override { return systemClipboard; }
  DeviceTokenForLink deviceTokenForLink() const override { return tokenForLink; }
  OnLinkedByPeer onLinkedByPeer() const override { return linkedByPeer; }

  SessionCipher* sessionCipher() override { return cipher; }
  bool controlChannelOpen() const override { return session.controlOpen; }
  Task<void> sendControlFrame(Bytes frame) override;
};

}  // namespace vx::test
