// FakeSessionControlContext: the engine side of SessionControl for tests.
// It holds the engine state the protocol reads and writes (`state`), records
// every request the protocol makes of the engine in `trail` (one line each,
// in order: "setRights control,files", "setViewOnly true", "notify",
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
  struct State {
    SessionRole role = SessionRole::host;
    std::string remotePeerId;
    std::vector<SessionRight> rights;
    bool viewOnly = false;
    std::vector<ScreenInfo> screens;
    std::int64_t screenIndex = 0;
    QualityMode quality = QualityMode::balanced;
    SessionCipher* cipher = nullptr;
    bool controlOpen = true;
  };

  explicit FakeSessionControlContext(SessionRole role);

  State state;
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

  SessionRole role() const override { return state.role; }
  std::string remotePeerId() const override { return state.remotePeerId; }
  std::vector<SessionRight> rights() const override { return state.rights; }
  void setRights(std::vector<SessionRight> rights) override;
  bool viewOnly() const override { return state.viewOnly; }
  void setViewOnly(bool value) override;
  std::vector<ScreenInfo> screens() const override { return state.screens; }
  void setScreens(std::vector<ScreenInfo> screens) override;
  std::int64_t screenIndex() const override { return state.screenIndex; }
  void setScreenIndex(std::int64_t index) override;
  QualityMode quality() const override { return state.quality; }
  void setCurrentQuality(QualityMode mode) override;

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

  SessionCipher* sessionCipher() override { return state.cipher; }
  bool controlOpen() const override { return state.controlOpen; }
  Task<void> sendControlFrame(Bytes frame) override;
};

}  // namespace vx::test
