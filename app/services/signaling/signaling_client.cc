// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/signaling/signaling_client.h"

#include <algorithm>
#include <random>

#include "base/errors.h"
#include "base/log.h"
#include "base/text.h"

namespace vx {
namespace {

SignalingClient::JitterSource defaultJitter() {
  // Jitter only spreads reconnecting devices apart; it needs no secrecy.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return std::uniform_int_distribution<int>(0, 999)(*engine); };
}

// The registration as the caller sees it: the pending result, or the
// "timeout" error when it does not come in time. The connection itself is
// left alone, so a late "registered" still counts.
Task<RegisteredMessage> limitRegistration(Completer<RegisteredMessage> pending) {
  try {
    co_return co_await pending.future(SignalingClient::kRegistrationLimit);
  } catch (const TimeoutError&) {
    throw ErrorMessage("timeout", "signaling timeout");
  }
}

Task<void> reportReconnect(Task<RegisteredMessage> attempt) {
  try {
    co_await std::move(attempt);
  } catch (const std::exception& e) {
    // The attempt's own close handler has already scheduled the next one.
    log(LogLevel::kWarning, std::string("reconnect failed: ") + e.what());
  }
}

}  // namespace

std::shared_ptr<SignalingClient> SignalingClient::create(std::string url, std::shared_ptr<WebSocketConnector> connector,
                                                         JitterSource jitter) {
  return std::shared_ptr<SignalingClient>(new SignalingClient(std::move(url), std::move(connector), std::move(jitter)));
}

SignalingClient::SignalingClient(std::string url, std::shared_ptr<WebSocketConnector> connector, JitterSource jitter)
    : url_(std::move(url)), connector_(std::move(connector)), jitter_(jitter ? std::move(jitter) : defaultJitter()) {}

SignalingClient::~SignalingClient() {
  stopListening();
  // Say goodbye properly even when dispose() was skipped; the channel keeps
  // itself alive until its close completes.
  if (auto channel = std::exchange(channel_, nullptr)) spawn(channel->close(), "signaling close failed: ");
}

Task<RegisteredMessage> SignalingClient::connect(RegisterMessage reg) {
  register_ = std::move(reg);
  closed_ = false;
  return open();
}

Task<RegisteredMessage> SignalingClient::open() {
  reconnectTimer_.cancel();
  // A connection still held (connect() called again) is replaced, never
  // left running beside the new one.
  if (auto previous = std::exchange(channel_, nullptr)) {
    stopListening();
    pingTimer_.cancel();
    if (pending_ && !pending_->isCompleted()) pending_->fail(ErrorMessage("closed", "connection closed"));
    spawn(previous->close(), "signaling close failed: ");
  }
  setStatus(SignalingStatus::connecting);
  Completer<RegisteredMessage> pending;
  pending_ = pending;
  try {
    channel_ = connector_->connect(url_);
    listen(channel_);
    channel_->send(SignalingMessage(*register_).encode());
  } catch (...) {
    onClosed(std::current_exception());
  }
  return limitRegistration(pending);
}

void SignalingClient::listen(const std::shared_ptr<WebSocketChannel>& channel) {
  std::weak_ptr<SignalingClient> weak = weak_from_this();
  subscription_.push_back(channel->frames().listen([weak](const WebSocketFrame& frame) {
    if (auto self = weak.lock()) self->onFrame(frame);
  }));
  subscription_.push_back(channel->errors().listen([weak](const WebSocketError& error) {
    auto self = weak.lock();
    if (!self) return;
    log(LogLevel::kWarning, std::string("signaling error: ") + error.what());
    // The first error ends the listening; the channel's own end that
    // follows is not a second close.
    self->stopListening();
    self->onClosed(std::make_exception_ptr(error));
  }));
  subscription_.push_back(channel->closed().listen([weak](const Unit&) {
    if (auto self = weak.lock()) self->onClosed(nullptr);
  }));
}

void SignalingClient::stopListening() {
  auto subs = std::exchange(subscription_, {});
  for (auto& s : subs) s.cancel();
}

void SignalingClient::onFrame(const WebSocketFrame& frame) {
  std::optional<SignalingMessage> decoded;
  try {
    if (frame.binary) throw std::runtime_error("binary frame");
    decoded = SignalingMessage::decode(frame.data);
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("signaling decode error: ") + e.what());
    return;
  }
  auto keepAlive = shared_from_this();  // a listener may drop the last owner
  const SignalingMessage& msg = *decoded;
  if (const auto* registered = msg.as<RegisteredMessage>()) {
    lastRegistered_ = *registered;
    if (!registered->deviceToken.empty() && register_) {
      register_ = register_->copyWith(registered->deviceToken);
    }
    backoffSeconds_ = 1;
    setStatus(SignalingStatus::connected);
    std::weak_ptr<SignalingClient> weak = weak_from_this();
    pingTimer_ = Timer::periodic(kPingPeriod, [weak] {
      if (auto self = weak.lock()) self->send(PingMessage{});
    });
    if (pending_) pending_->complete(*registered);
  } else if (const auto* error = msg.as<ErrorMessage>()) {
    // An error naming a request belongs to a session, not to the registration.
    if (!error->req && pending_) pending_->fail(*error);
  }
  messages_.emit(msg);
}

void SignalingClient::onClosed(std::exception_ptr error) {
  auto keepAlive = shared_from_this();
  std::string code = "null";
  std::string reason = "null";
  if (channel_) {
    if (auto c = channel_->closeCode()) code = std::to_string(*c);
    if (auto r = channel_->closeReason()) reason = *r;
  }
  log("signaling closed: url=" + url_ + " code=" + code + " reason=" + reason +
      " error=" + (error ? text::errorText(error) : std::string("null")));
  pingTimer_.cancel();
  stopListening();
  channel_.reset();
  setStatus(SignalingStatus::disconnected);
  if (pending_ && !pending_->isCompleted()) {
    if (error) {
      pending_->completeError(error);
    } else {
      pending_->fail(ErrorMessage("closed", "connection closed"));
    }
  }
  if (!closed_ && register_) scheduleReconnect();
}

void SignalingClient::scheduleReconnect() {
  reconnectTimer_.cancel();
  const int jitterMs = std::clamp(jitter_(), 0, 999);
  const Duration delay = std::chrono::seconds(backoffSeconds_) + std::chrono::milliseconds(jitterMs);
  std::weak_ptr<SignalingClient> weak = weak_from_this();
  reconnectTimer_ = Timer::once(delay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->backoffSeconds_ = std::min(self->backoffSeconds_ * 2, kMaxBackoffSeconds);
    spawn(reportReconnect(self->open()));
  });
}

void SignalingClient::switchServer(std::string url) {
  if (url == url_) return;
  url_ = std::move(url);
  lastRegistered_.reset();
  if (!register_) return;
  register_->deviceToken.reset();
  backoffSeconds_ = 1;
  if (!closed_) spawn(reportReconnect(open()));
}

void SignalingClient::send(const SignalingMessage& message) {
  if (!channel_) {
    log("signaling send while disconnected: " + message.type());
    return;
  }
  channel_->send(message.encode());
}

Task<void> SignalingClient::updateRegistration(RegisterMessage reg) {
  if (!reg.deviceToken && register_) reg.deviceToken = register_->deviceToken;
  register_ = std::move(reg);
  if (currentStatus_ == SignalingStatus::connected) send(*register_);
  co_return;
}

Task<std::optional<std::string>> SignalingClient::requestLinkCode(std::string req) {
  auto self = shared_from_this();
  if (currentStatus_ != SignalingStatus::connected) co_return std::nullopt;
  Completer<std::optional<std::string>> answer;
  Subscription sub = messages_.listen([answer, req](const SignalingMessage& m) mutable {
    if (const auto* reply = m.as<LinkCodeMessage>(); reply && reply->req == req) answer.complete(reply->code);
  });
  send(LinkCodeRequestMessage{req});
  std::optional<std::string> code;
  try {
    code = co_await answer.future(kLinkCodeLimit);
  } catch (const TimeoutError&) {
    // No answer: no code.
  }
  if (code && code->empty()) code.reset();
  co_return code;
}

void SignalingClient::subscribePresence(const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  send(PresenceSubMessage{ids});
}

Task<void> SignalingClient::close() {
  auto self = shared_from_this();
  closed_ = true;
  reconnectTimer_.cancel();
  pingTimer_.cancel();
  stopListening();
  // With the listening gone the close handler will not run, so a caller
  // still waiting for the registration learns now that none will come
  // instead of waiting out the time limit.
  if (pending_ && !pending_->isCompleted()) pending_->fail(ErrorMessage("closed", "connection closed"));
  if (auto channel = std::exchange(channel_, nullptr)) co_await channel->close();
  // connect() during the wait has started a new connection: leave it be.
  if (closed_ && !channel_) setStatus(SignalingStatus::disconnected);
}

void SignalingClient::dispose() {
  spawn(close(), "signaling close failed: ");
  status_.close();
  messages_.close();
}

void SignalingClient::setStatus(SignalingStatus s) {
  if (s == currentStatus_) return;
  currentStatus_ = s;
  status_.emit(s);
}

}  // namespace vx
