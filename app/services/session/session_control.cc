// The engine's side of the control protocol: it hands the channel's frames
// and openings to SessionControl and forwards the screens' operations and
// state queries to it. The protocol itself (messages, rights, actions,
// chat, cursor, link request) lives in control/.
#include "app/services/session/control/session_control.h"

#include "app/services/session/session_control_link.h"
#include "app/services/session/session_engine.h"

namespace vx {

void SessionEngine::onControlFrame(const Bytes& frame) {
  if (disposed_) return;
  spawn(control_->onFrame(frame), "vexel: " + roleName() + ": control message failed: ");
}

void SessionEngine::onControlOpened() {
  if (role_ == SessionRole::host) {
    control_->sendHostState();
  } else {
    control_->sendHello();
  }
}

void SessionEngine::noteInteraction() {
  if (disposed_ || !files_) return;
  if (!files_->pacing()) files_->setPacing(kInteractivePacing);
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  interactiveTimer_ = Timer::once(kInteractiveWindow, [weak] {
    if (auto s = weak.lock(); s && !s->disposed_ && s->files_) s->files_->setPacing(std::nullopt);
  });
}

void SessionEngine::mouseMove(double x, double y) {
  noteInteraction();
  control_->mouseMove(x, y);
}
void SessionEngine::mouseButton(MouseButton button, bool down, double x, double y) {
  noteInteraction();
  control_->mouseButton(button, down, x, y);
}
void SessionEngine::wheel(double x, double y, double dx, double dy) {
  noteInteraction();
  control_->wheel(x, y, dx, dy);
}
void SessionEngine::key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods, bool down) {
  noteInteraction();
  control_->key(code, std::move(text), std::move(mods), down);
}
void SessionEngine::keyCombo(std::string name) {
  noteInteraction();
  control_->keyCombo(std::move(name));
}
void SessionEngine::selectScreen(std::int64_t index) { control_->selectScreen(index); }
void SessionEngine::setQuality(QualityMode mode) { control_->setQuality(mode); }
void SessionEngine::setPrivacy(bool on) { control_->setPrivacy(on); }
void SessionEngine::sendChat(std::string text) { control_->sendChat(std::move(text)); }
void SessionEngine::markChatRead() { control_->markChatRead(); }
void SessionEngine::requestScreenshot() { control_->requestScreenshot(); }
Task<std::optional<std::string>> SessionEngine::requestLinkToken() { return control_->requestLinkToken(); }
void SessionEngine::notifyLinked() { control_->notifyLinked(); }

bool SessionEngine::privacyOn() const { return control_->privacyOn(); }
bool SessionEngine::remoteRecording() const { return control_->remoteRecording(); }
const std::vector<ChatMessage>& SessionEngine::chatMessages() const { return control_->chatMessages(); }
std::int64_t SessionEngine::unreadChat() const { return control_->unreadChat(); }
const std::optional<RemoteCursor>& SessionEngine::remoteCursor() const { return control_->remoteCursor(); }
const std::string& SessionEngine::remotePlatform() const { return control_->remotePlatform(); }

}  // namespace vx
