/*
 * Answers the control protocol straight from the engine's fields and methods, so the session state
 * has one copy, in the engine, and this class owns nothing but a fallback clipboard. The setters
 * only store: observers hear of a change when notifyObservers is called, which lets several
 * changes go out as one. Events and screenshots are dropped once the engine is disposed.
 */
#include "app/services/session/session_control_link.h"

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

SessionControlLink::SessionControlLink(SessionEngine& engine) : engine_(engine) {}
SessionControlLink::~SessionControlLink() = default;

SessionRole SessionControlLink::role() const { return engine_.role_; }

// Empty while the engine has no remote peer.
std::string SessionControlLink::remotePeerId() const {
  return engine_.remotePeer_ ? engine_.remotePeer_->vxId : std::string();
}

std::vector<SessionRight> SessionControlLink::rights() const { return engine_.rights_; }
void SessionControlLink::setRights(std::vector<SessionRight> rights) {
  // The host's "rights" may narrow the session but never widen the request.
  engine_.rights_ = engine_.role_ == SessionRole::client ? engine_.withinRequest(rights) : std::move(rights);
}
bool SessionControlLink::viewOnly() const { return engine_.viewOnly_; }
// Kept apart from the rights: setRights does not recompute it, so a change to the control right
// needs this call as well.
void SessionControlLink::setViewOnly(bool value) { engine_.viewOnly_ = value; }
std::vector<ScreenInfo> SessionControlLink::screens() const { return engine_.screens_; }
void SessionControlLink::setScreens(std::vector<ScreenInfo> screens) { engine_.screens_ = std::move(screens); }
std::int64_t SessionControlLink::screenIndex() const { return engine_.screenIndex_; }
void SessionControlLink::setScreenIndex(std::int64_t index) { engine_.screenIndex_ = index; }
QualityMode SessionControlLink::quality() const { return engine_.quality_; }
void SessionControlLink::setCurrentQuality(QualityMode mode) { engine_.quality_ = mode; }

Task<void> SessionControlLink::switchScreen(std::int64_t index) { return engine_.switchScreen(index); }
Task<void> SessionControlLink::applyQuality(QualityMode mode) { return engine_.applyQuality(mode); }
Task<void> SessionControlLink::end(std::string reason, bool notifyRemote) {
  return engine_.end(std::move(reason), notifyRemote);
}

void SessionControlLink::publishEvent(SessionEvent event) {
  if (!engine_.disposed_) engine_.events_.emit(event);
}

void SessionControlLink::emitScreenshot(const Bytes& png) {
  if (!engine_.disposed_) engine_.screenshots_.emit(png);
}

void SessionControlLink::notifyObservers() { engine_.notify(); }

void SessionControlLink::inputArriving() { engine_.noteInteraction(); }

InputInjector& SessionControlLink::injector() {
  if (!engine_.injector_) throw std::logic_error("no input injector on this side");
  return *engine_.injector_;
}

// The fallback is made on first need and then kept, so the reference handed out stays valid as
// long as this object does.
Clipboard& SessionControlLink::clipboard() {
  if (engine_.clipboard_) return *engine_.clipboard_;
  if (!noClipboard_) noClipboard_ = std::make_unique<NoClipboard>();
  return *noClipboard_;
}

// An empty function means the engine has no token source. Otherwise the result holds its own
// copies of the source and the request id, so it keeps the id it was made with.
SessionControlContext::DeviceTokenForLink SessionControlLink::deviceTokenForLink() const {
  if (!engine_.deviceTokenForLink_) return {};
  // Bound to this session: the code is issued for its request.
  return [tokenFor = engine_.deviceTokenForLink_, req = engine_.requestId_] { return tokenFor(req); };
}

SessionControlContext::OnLinkedByPeer SessionControlLink::onLinkedByPeer() const { return engine_.onLinkedByPeer_; }

// Borrowed, and null while the engine has no cipher. The engine's cleanup resets it, so fetch it
// for each use instead of keeping it across a co_await.
SessionCipher* SessionControlLink::sessionCipher() { return engine_.cipher_.get(); }

// The engine's flag alone is not enough: it changes when a state event is handled, while the
// channel's own state may already have moved on.
bool SessionControlLink::controlOpen() const {
  const auto& channel = engine_.controlChannel_;
  return engine_.controlOpen_ && channel && channel->state() == webrtc::DataChannelState::open;
}

Task<void> SessionControlLink::sendControlFrame(Bytes frame) {
  // The channel is held by the task, so a clean-up meanwhile cannot free it.
  auto channel = engine_.controlChannel_;
  // Without a channel the frame is dropped and the task finishes normally, so the caller sees no
  // error.
  if (!channel) co_return;
  co_await channel->send(std::move(frame));
}

}  // namespace vx
