// SPDX-License-Identifier: GPL-3.0-or-later
// SignalingClient: this device's one WebSocket connection to the signaling
// service. It registers the device on every (re)connection, publishes its
// connection status and every decoded message, sends a keep-alive ping every
// 20 s while registered, and reconnects after a drop with a back-off of 1, 2,
// 4 ... 30 s plus 0-999 ms of jitter until close() is called.
//
// Errors it raises are ErrorMessage values: "timeout" when no registration
// arrives within 15 s (the connection stays open and a late "registered" is
// still taken), "closed" when the connection ends first, or the service's
// own error for a failed registration. A broken socket raises its
// WebSocketError instead.
//
// One instance per application, owned through shared_ptr (create()); main
// thread only. Handlers and timers hold only a weak reference to it.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/signaling/net/web_socket_connector.h"
#include "base/completer.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/timer.h"
#include "protocol/enums.h"
#include "protocol/signaling/signaling_messages.h"

namespace vx {

class SignalingClient : public std::enable_shared_from_this<SignalingClient> {
 public:
  static constexpr Duration kRegistrationLimit = std::chrono::seconds(15);
  static constexpr Duration kPingPeriod = std::chrono::seconds(20);
  static constexpr int kMaxBackoffSeconds = 30;
  static constexpr Duration kLinkCodeLimit = std::chrono::seconds(5);

  // Draws the milliseconds (0..999) added to each reconnection delay.
  using JitterSource = std::function<int()>;

  // `url` is the service's WebSocket URL (".../v1/ws"); without a jitter
  // source a fresh pseudo-random generator is used.
  static std::shared_ptr<SignalingClient> create(std::string url, std::shared_ptr<WebSocketConnector> connector,
                                                 JitterSource jitter = {});
  ~SignalingClient();
  SignalingClient(const SignalingClient&) = delete;
  SignalingClient& operator=(const SignalingClient&) = delete;

  // Keeps `reg` as the register message, clears the closed flag and opens
  // the connection; completes with the first "registered".
  Task<RegisteredMessage> connect(RegisterMessage reg);
  // Writes one frame; without a connection the message is logged by type
  // and dropped (nothing is queued).
  void send(const SignalingMessage& message);
  // Keeps `reg` (with the held device token when it carries none) for every
  // later registration, and sends it now when connected.
  Task<void> updateRegistration(RegisterMessage reg);
  // Host: a one-time code from the service that links this device to the
  // account of the peer of session `req`; nothing when the service refuses,
  // does not answer within kLinkCodeLimit, or the connection is down.
  Task<std::optional<std::string>> requestLinkCode(std::string req);
  // Subscribes to the presence of `ids`; nothing for an empty list.
  void subscribePresence(const std::vector<std::string>& ids);
  // Moves to the service at `url`: the device token the previous service
  // gave is dropped (it is that service's secret), and a registration held
  // is sent to the new service at once. Nothing happens for the same URL.
  void switchServer(std::string url);
  // Closes the connection for good: no reconnection follows.
  Task<void> close();
  // Starts close() without waiting and closes both streams.
  void dispose();

  Stream<SignalingStatus>& status() { return status_; }
  Stream<SignalingMessage>& messages() { return messages_; }
  SignalingStatus currentStatus() const { return currentStatus_; }
  const std::optional<RegisteredMessage>& lastRegistered() const { return lastRegistered_; }
  // The register message sent at the next (re)connection.
  const std::optional<RegisterMessage>& registerMessage() const { return register_; }
  const std::string& url() const { return url_; }

 private:
  SignalingClient(std::string url, std::shared_ptr<WebSocketConnector> connector, JitterSource jitter);

  // Opens a connection and sends the register message; the result is the
  // registration, limited to kRegistrationLimit.
  Task<RegisteredMessage> open();
  void listen(const std::shared_ptr<WebSocketChannel>& channel);
  void stopListening();
  void onFrame(const WebSocketFrame& frame);
  void onClosed(std::exception_ptr error);
  void scheduleReconnect();
  void setStatus(SignalingStatus s);

  std::string url_;
  std::shared_ptr<WebSocketConnector> connector_;
  JitterSource jitter_;

  std::shared_ptr<WebSocketChannel> channel_;
  std::vector<Subscription> subscription_;  // frames, errors, end of the channel
  Timer pingTimer_;
  Timer reconnectTimer_;
  int backoffSeconds_ = 1;
  bool closed_ = false;
  std::optional<RegisterMessage> register_;
  std::optional<Completer<RegisteredMessage>> pending_;  // registration of the current connection
  std::optional<RegisteredMessage> lastRegistered_;
  SignalingStatus currentStatus_ = SignalingStatus::disconnected;
  Stream<SignalingStatus> status_;
  Stream<SignalingMessage> messages_;
};

}  // namespace vx
