// SessionControlLink: the session engine as the control protocol sees it.
// A private adapter owned by SessionEngine: it implements
// SessionControlContext by reading and changing the engine's state and by
// calling the engine's media side, services and control channel, so that
// none of those seam operations become part of the engine's public API.
// Holds a raw back-pointer to the engine; the engine outlives it and
// disposes its SessionControl before it goes. Main thread only.
#pragma once

#include <memory>

#include "app/services/session/control/session_control_context.h"

namespace vx {

class SessionEngine;

class SessionControlLink final : public SessionControlContext {
 public:
  explicit SessionControlLink(SessionEngine& engine);
  ~SessionControlLink() override;

  SessionRole role() const override;
  std::string remotePeerId() const override;

  std::vector<SessionRight> rights() const override;
  void setRights(std::vector<SessionRight> rights) override;
  bool viewOnly() const override;
  void setViewOnly(bool value) override;
  std::vector<ScreenInfo> screens() const override;
  void setScreens(std::vector<ScreenInfo> screens) override;
  std::int64_t screenIndex() const override;
  void setScreenIndex(std::int64_t index) override;
  QualityMode quality() const override;
  void setCurrentQuality(QualityMode mode) override;

  Task<void> switchScreen(std::int64_t index) override;
  Task<void> applyQuality(QualityMode mode) override;
  Task<void> end(std::string reason, bool notifyRemote) override;
  void publishEvent(SessionEvent event) override;
  void emitScreenshot(const Bytes& png) override;
  void notifyObservers() override;

  // Raises on an engine built without an injector (client side: the host's
  // actions never run there).
  InputInjector& injector() override;
  void inputArriving() override;
  // The engine's clipboard, or one that reads nothing and drops writes when
  // the engine has none.
  Clipboard& clipboard() override;
  DeviceTokenForLink deviceTokenForLink() const override;
  OnLinkedByPeer onLinkedByPeer() const override;

  SessionCipher* sessionCipher() override;
  bool controlOpen() const override;
  Task<void> sendControlFrame(Bytes frame) override;

 private:
  SessionEngine& engine_;
  std::unique_ptr<Clipboard> noClipboard_;
};

}  // namespace vx
