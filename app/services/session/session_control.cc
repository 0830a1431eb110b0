// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's side of the control protocol: it hands the channel's frames
// and openings to SessionControl, forwards the screens' operations and
// state queries to it, and is its SessionControlContext (the session state,
// the media side, the services and the control channel). The protocol
// itself (messages, rights, actions, chat, cursor, link request) lives in
// control/.
#include "app/services/session/control/session_control.h"

#include <stdexcept>

#include "app/services/session/session_engine.h"

namespace vx {
namespace {

// Stands in for a missing clipboard: the peer's text goes nowhere.
class NoClipboard final : public Clipboard {
 public:
  Task<std::optional<std::string>> readText() override { co_return std::nullopt; }
  Task<void> writeText(std::string) override { co_return; }
};

}  // namespace

void SessionEngine::onControlFrame(const Bytes& frame) {
  if (disposed_) return;
  spawn(control_->onFrame(frame), "vexel: " + roleName() + ": control message failed: ");
}

void SessionEngine::onControlOpened() {
  if (state_.role == SessionRole::host) {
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

std::string SessionEngine::remotePeerId() const { return state_.remotePeer ? state_.remotePeer->vxId : std::string(); }

void SessionEngine::updateState(const std::function<void(SessionState&)>& change) {
  change(state_);
  notify();
}

void SessionEngine::publishEvent(SessionEvent event) {
  if (!disposed_) events_.emit(event);
}

void SessionEngine::emitScreenshot(const Bytes& png) {
  if (!disposed_) screenshots_.emit(png);
}

InputInjector& SessionEngine::injector() {
  if (!injector_) throw std::logic_error("no input injector on this side");
  return *injector_;
}

Clipboard& SessionEngine::clipboard() {
  if (clipboard_) return *clipboard_;
  if (!noClipboard_) noClipboard_ = std::make_unique<NoClipboard>();
  return *noClipboard_;
}

SessionControlContext::DeviceTokenForLink SessionEngine::deviceTokenForLink() const {
  if (!deviceTokenForLink_) return {};
  // Bound to this session: the code is issued for its request.
  return [tokenFor = deviceTokenForLink_, req = state_.requestId] { return tokenFor(req); };
}

bool SessionEngine::controlChannelOpen() const {
  return state_.controlOpen && controlChannel_ && controlChannel_->state() == webrtc::DataChannelState::open;
}

Task<void> SessionEngine::sendControlFrame(Bytes frame) {
  // The channel is held by the task, so a clean-up meanwhile cannot free it.
  auto channel = controlChannel_;
  if (!channel) co_return;
  co_await channel->send(std::move(frame));
}

Task<void> SessionEngine::sendCursor(std::int64_t serial, RemoteCursor cursor) {
  return control_->sendCursor(serial, std::move(cursor));
}
const std::string& SessionEngine::lastClipboardText() const { return control_->lastClipboardText(); }
void SessionEngine::sendClipboard(std::string text) { control_->sendClipboard(std::move(text)); }

bool SessionEngine::privacyOn() const { return control_->privacyOn(); }
bool SessionEngine::remoteRecording() const { return control_->remoteRecording(); }

void SessionEngine::sendRecord(bool on) { control_->sendRecord(on); }

bool SessionEngine::wasRecorded() const {
  return state_.role == SessionRole::host ? control_->everRecorded() : !recording_->files().empty();
}
const std::vector<ChatMessage>& SessionEngine::chatMessages() const { return control_->chatMessages(); }
std::int64_t SessionEngine::chatDropped() const { return control_->chatDropped(); }
std::int64_t SessionEngine::unreadChat() const { return control_->unreadChat(); }
const std::optional<RemoteCursor>& SessionEngine::remoteCursor() const { return control_->remoteCursor(); }
const std::string& SessionEngine::remotePlatform() const { return control_->remotePlatform(); }
bool SessionEngine::remotePrivacyScreen() const { return control_->remotePrivacyScreen(); }

}  // namespace vx
