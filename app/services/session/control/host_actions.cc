// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of the control channel: what each message from the client
// does here. Input needs the control right; a message without the right it
// needs is ignored silently. Every action that waits checks the disposed
// flag before touching the context again.

#include <utility>

#include "app/services/session/control/session_control.h"
#include "base/json_read.h"
#include "protocol/control/control_messages.h"

namespace vx {

Task<void> SessionControl::runHostAction(std::string type, Json message) {
  auto self = shared_from_this();
  InputInjector& injector = context_.injector();
  const bool control = hasRight(SessionRight::control);
  if (control && (type == "mouse_move" || type == "mouse_down" || type == "mouse_up" || type == "wheel" ||
                  type == "key_down" || type == "key_up" || type == "key_combo"))
    context_.inputArriving();

  if (type == "hello") {
    sendHostState();
  } else if (type == "mouse_move") {
    if (!control) co_return;
    const double x = readDouble(message, "x");
    const double y = readDouble(message, "y");
    co_await queueMouseMove(x, y);
  } else if (type == "mouse_down" || type == "mouse_up") {
    if (!control) co_return;
    co_await hostMouseButton(std::move(message), type == "mouse_down");
  } else if (type == "wheel") {
    if (!control) co_return;
    const double x = readDouble(message, "x");
    const double y = readDouble(message, "y");
    const double dx = readDouble(message, "dx");
    const double dy = readDouble(message, "dy");
    co_await injector.wheel(x, y, dx, dy);
  } else if (type == "key_down" || type == "key_up") {
    if (!control) co_return;
    co_await hostKey(std::move(message), type == "key_down");
  } else if (type == "key_combo") {
    if (!control) co_return;
    std::string name = readString(message, "name");
    co_await injector.keyCombo(std::move(name));
  } else if (type == "select_screen") {
    const std::int64_t index = readInt(message, "index", 0);
    co_await context_.switchScreen(index);
  } else if (type == "quality") {
    co_await hostQuality(std::move(message));
  } else if (type == "clipboard") {
    if (!control && !hasRight(SessionRight::clipboard)) co_return;
    co_await receiveClipboard(std::move(message));
  } else if (type == "chat") {
    receiveChat(message);
  } else if (type == "privacy") {
    if (!control) co_return;
    co_await hostPrivacy(std::move(message));
  } else if (type == "block_input") {
    if (!control) co_return;
    const bool on = readBool(message, "on");
    co_await injector.blockInput(on);
  } else if (type == "screenshot") {
    if (screenshotBusy_) co_return;
    co_await hostScreenshot();
  } else if (type == "record") {
    hostRecord(message);
  } else if (type == "link_request") {
    co_await hostLinkRequest();
  } else if (type == "linked") {
    hostLinked();
  } else if (type == "end") {
    co_await context_.end("ended_by_client", false);
  }
  // Any other type is not for the host: ignored.
}

Task<void> SessionControl::queueMouseMove(double x, double y) {
  // An injection is in flight: it takes this position when it is done.
  if (!pointer_.offer({x, y})) co_return;
  auto self = shared_from_this();
  try {
    while (auto position = pointer_.take()) {
      co_await context_.injector().mouseMove(position->x, position->y);
      if (disposed_) co_return;
    }
  } catch (...) {
    pointer_.finish();
    throw;
  }
  pointer_.finish();
}

Task<void> SessionControl::hostMouseButton(Json message, bool down) {
  auto self = shared_from_this();
  const double x = readDouble(message, "x");
  const double y = readDouble(message, "y");
  const MouseButton button = control::readButton(message);
  // The press or release carries its own position: a move still queued
  // would land after it and drag the pointer back.
  pointer_.dropQueued();
  co_await context_.injector().mouseButton(button, down, x, y);
}

Task<void> SessionControl::hostKey(Json message, bool down) {
  auto self = shared_from_this();
  const std::int64_t code = readInt(message, "code", 0);
  std::optional<std::string> text = control::readKeyText(message);
  std::vector<std::string> mods = control::readMods(message);
  co_await context_.injector().key(code, std::move(text), std::move(mods), down);
}

Task<void> SessionControl::hostQuality(Json message) {
  auto self = shared_from_this();
  const QualityMode mode = control::readQualityMode(message);
  co_await context_.applyQuality(mode);
  if (disposed_) co_return;
  context_.updateState([mode](SessionState& state) { state.quality = mode; });
}

Task<void> SessionControl::hostPrivacy(Json message) {
  auto self = shared_from_this();
  const bool on = readBool(message, "on");
  privacyOn_ = on;
  co_await context_.injector().setPrivacyScreen(on);
  if (disposed_) co_return;
  context_.notifyObservers();
}

Task<void> SessionControl::hostScreenshot() {
  auto self = shared_from_this();
  screenshotBusy_ = true;
  std::optional<Bytes> png;
  try {
    png = co_await context_.injector().screenshot();
  } catch (...) {
    screenshotBusy_ = false;
    throw;
  }
  screenshotBusy_ = false;
  if (disposed_ || !png) co_return;
  // A large image goes in parts, in order, on the ordered control channel.
  for (const Json& message : control::screenshotMessages(*png, ++screenshotSerial_)) post(message);
}

void SessionControl::hostRecord(const Json& message) {
  remoteRecording_ = readBool(message, "on");
  everRecorded_ = everRecorded_ || remoteRecording_;
  // The peer's recording starts at a key frame, and a still screen sends one
  // only now and then (the peer's own key-frame request does not reach this
  // side): asked for now and every second for the first ten, so one comes
  // whenever the peer's recorder is attached.
  keyFrameAgain_.cancel();
  if (remoteRecording_) {
    context_.requestKeyFrame();
    std::weak_ptr<SessionControl> weak = weak_from_this();
    auto left = std::make_shared<int>(kRecordingKeyFrames);
    keyFrameAgain_ = Timer::periodic(std::chrono::seconds(1), [weak, left] {
      auto self = weak.lock();
      if (!self || self->disposed_ || !self->remoteRecording_ || --*left < 0) {
        if (self) self->keyFrameAgain_.cancel();
        return;
      }
      self->context_.requestKeyFrame();
    });
  }
  context_.publishEvent(remoteRecording_ ? SessionEvent::recordingOn : SessionEvent::recordingOff);
  context_.notifyObservers();
}

Task<void> SessionControl::hostLinkRequest() {
  auto self = shared_from_this();
  // Only a client that may control this device gets its token.
  std::optional<std::string> token;
  SessionControlContext::DeviceTokenForLink tokenFor = context_.deviceTokenForLink();
  if (hasRight(SessionRight::control) && tokenFor) {
    token = co_await tokenFor();
    if (disposed_) co_return;
  }
  if (token) context_.publishEvent(SessionEvent::linkTokenSent);
  post(control::linkToken(token));
}

void SessionControl::hostLinked() {
  context_.publishEvent(SessionEvent::linkedByPeer);
  if (auto callback = context_.onLinkedByPeer()) callback();
}

}  // namespace vx
