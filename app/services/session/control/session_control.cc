// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/control/session_control.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/completer.h"
#include "base/errors.h"
#include "base/json_read.h"
#include "base/log.h"
#include "base/scheduler.h"
#include "protocol/control/control_messages.h"

namespace vx {
namespace {

// Runs both directions of the control channel. Outgoing operations build a JSON message and pass
// it to post() or send(), which encrypts it or drops it; onFrame() decrypts and parses a frame,
// then hands it to the host or client action according to the role. Changes to local state do not
// wait for the peer to confirm them. onFrame(), receiveClipboard() and requestLinkToken() hold a
// shared reference to the object, so it outlives their waits.
Task<void> nothingToSend() { co_return; }

// A failed write of a message nobody waits for.
constexpr const char* kSendFailed = "control send failed: ";

}  // namespace

std::shared_ptr<SessionControl> SessionControl::create(SessionControlContext& context) {
  return std::shared_ptr<SessionControl>(new SessionControl(context));
}

SessionControl::SessionControl(SessionControlContext& context) : context_(context) {}

void SessionControl::dispose() {
  if (disposed_) return;
  // Set before the cancellations, so that whatever they wake already finds the object disposed,
  // and a repeated call returns above.
  disposed_ = true;
  link_.cancel();
  keyFrameAgain_.cancel();
}

bool SessionControl::hasRight(SessionRight right) const { return context_.state().hasRight(right); }

bool SessionControl::canControl() const { return hasRight(SessionRight::control) && !context_.state().viewOnly; }

// A plain function, not a coroutine: the checks, the encoding and the encryption happen during the
// call. The returned task therefore does not need `message`, and callers may pass a temporary. A
// dropped message still gives a task that completes normally, so waiting for it is no proof of
// delivery.
Task<void> SessionControl::send(const Json& message) {
  if (disposed_ || !context_.controlChannelOpen()) return nothingToSend();
  SessionCipher* cipher = context_.sessionCipher();
  if (!cipher) return nothingToSend();
  return context_.sendControlFrame(cipher->encryptText(control::encode(message)));
}

void SessionControl::post(const Json& message) { spawn(send(message), kSendFailed); }

// --- Operations of the screens ------------------------------------------------

void SessionControl::mouseMove(double x, double y) {
  if (canControl()) post(control::mouseMove(x, y));
}

void SessionControl::mouseButton(MouseButton button, bool down, double x, double y) {
  if (canControl()) post(control::mouseButton(button, down, x, y));
}

void SessionControl::wheel(double x, double y, double dx, double dy) {
  if (canControl()) post(control::wheel(x, y, dx, dy));
}

void SessionControl::key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods, bool down) {
  if (canControl()) post(control::key(code, text, mods, down));
}

void SessionControl::keyCombo(std::string name) {
  if (canControl()) post(control::keyCombo(name));
}

void SessionControl::selectScreen(std::int64_t index) {
  // post() would drop the message by itself after disposal, but updateState() below reaches the
  // context directly and needs this check.
  if (disposed_) return;
  post(control::selectScreen(index));
  context_.updateState([index](SessionState& state) { state.screenIndex = index; });
}

void SessionControl::setQuality(QualityMode mode) {
  if (disposed_) return;
  post(control::quality(mode));
  context_.updateState([mode](SessionState& state) { state.quality = mode; });
}

void SessionControl::setPrivacy(bool on) {
  if (disposed_) return;
  post(control::privacy(on));
  privacyOn_ = on;
  context_.notifyObservers();
}

void SessionControl::sendChat(std::string text) {
  if (disposed_) return;
  // Builds the message from `text` before the next line moves the string into the chat list.
  post(control::chat(text, nowWallMillis()));
  addChat(ChatMessage{std::move(text), true});
  context_.notifyObservers();
}

// Appends, then trims from the front. With 500 messages held, one more makes the excess 1: the
// oldest is erased and chatDropped_ grows by 1. The dropped count plus an index in the list thus
// stays the same number for a given message, however many are trimmed.
void SessionControl::addChat(ChatMessage message) {
  chatMessages_.push_back(std::move(message));
  if (chatMessages_.size() <= kMaxChatMessages) return;
  const auto excess = static_cast<std::ptrdiff_t>(chatMessages_.size() - kMaxChatMessages);
  chatMessages_.erase(chatMessages_.begin(), chatMessages_.begin() + excess);
  chatDropped_ += excess;
}

void SessionControl::markChatRead() {
  if (disposed_ || unreadChat_ == 0) return;
  unreadChat_ = 0;
  context_.notifyObservers();
}

void SessionControl::requestScreenshot() {
  const std::int64_t now = nowMonotonicMicros();
  // Converted to the clock's unit: 30 s become 30,000,000 microseconds. A second request after 29
  // s is dropped, one after exactly 30 s is sent. The monotonic clock keeps changes of the wall
  // time out of this.
  const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(kScreenshotWait).count();
  if (screenshotAskedAt_ && now - *screenshotAskedAt_ < wait) return;
  screenshotAskedAt_ = now;
  post(control::screenshot());
}

// Opens the request before posting the question, so an answer always has something to settle. Only
// the timeout is turned into an empty result; the CancelledError from dispose() passes through to
// the caller. A request replaced by a newer one is no longer reachable through link_ and ends by
// its own time limit.
Task<std::optional<std::string>> SessionControl::requestLinkToken() {
  auto self = shared_from_this();
  Completer<LinkRequest::Result> request = link_.open();
  post(control::linkRequest());
  try {
    co_return co_await request.future(kLinkTokenLimit);
  } catch (const TimeoutError&) {
  }
  // Settled with nothing, so that a token arriving after the limit finds the
  // request complete and is ignored.
  request.complete(LinkRequest::Result{});
  co_return std::nullopt;
}

void SessionControl::notifyLinked() { post(control::linked()); }

// --- Internal senders -----------------------------------------------------------

void SessionControl::sendHello() { post(control::hello()); }

void SessionControl::sendHostState() {
  if (disposed_) return;
  post(control::hostInfo(kPlatform, kPrivacyScreen));
  post(control::screens(context_.state().screens));
  post(control::rights(context_.state().rights));
}

Task<void> SessionControl::sendEnd(std::string reason) {
  Task<void> write = send(control::end(reason));
  try {
    co_await std::move(write);
  } catch (const std::exception& e) {
    log(std::string(kSendFailed) + e.what());
  }
}

void SessionControl::sendRecord(bool on) { post(control::record(on)); }

// The temporary message is gone when this returns, which is fine because send() has already
// encoded it.
Task<void> SessionControl::sendCursor(std::int64_t id, RemoteCursor cursor) {
  return send(control::cursor(id, cursor));
}

void SessionControl::sendClipboard(std::string text) {
  // Must come before the move below, which leaves `text` without its contents.
  post(control::clipboard(text));
  lastClipboardText_ = std::move(text);
}

// --- Receive path -----------------------------------------------------------------

Task<void> SessionControl::onFrame(Bytes frame) {
  auto self = shared_from_this();
  if (disposed_) co_return;
  SessionCipher* cipher = context_.sessionCipher();
  if (!cipher) {
    // Counts each early frame but logs only the first five, so a peer sending many before the key
    // exists cannot fill the log; the sixth raises just the counter.
    ++earlyFrames_;
    if (earlyFrames_ <= kLoggedEarlyFrames)
      log(LogLevel::kWarning, "control frame before session key (" + std::to_string(frame.size()) + " bytes)");
    co_return;
  }
  Json message;
  try {
    // Decryption, parsing and the object check share one try block, so a failure in any of them
    // drops this frame before an action sees it.
    message = parseJson(received_.openText(*cipher, frame));
    requireObject(message, "control message");
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("control frame rejected: ") + e.what());
    co_return;
  }
  std::string type = control::messageType(message);
  try {
    if (context_.role() == SessionRole::host) {
      // Recorded before the action runs and together with the current control right, so input that
      // arrives without the right is counted too.
      if (InputLog::isInput(type)) inputLog_.record(type, context_.remotePeerId(), hasRight(SessionRight::control));
      co_await runHostAction(std::move(type), std::move(message));
    } else {
      co_await runClientAction(std::move(type), std::move(message));
    }
  } catch (const std::exception& e) {
    // The failed action ends here; the channel and later frames carry on.
    if (!disposed_) log(LogLevel::kWarning, std::string("control message failed: ") + e.what());
  }
}

// --- Both sides ---------------------------------------------------------------------

Task<void> SessionControl::receiveClipboard(Json message) {
  auto self = shared_from_this();
  std::string text = readString(message, "data");
  // Remembered first, so that the clipboard poll does not send it back.
  lastClipboardText_ = text;
  co_await context_.clipboard().writeText(std::move(text));
  // The object may have been disposed during the clipboard write; `self` keeps it alive, but not
  // the context that publishEvent() needs.
  if (disposed_) co_return;
  context_.publishEvent(SessionEvent::clipboard);
}

void SessionControl::receiveChat(const Json& message) {
  addChat(ChatMessage{readString(message, "text"), false});
  ++unreadChat_;
  context_.notifyObservers();
}

}  // namespace vx
