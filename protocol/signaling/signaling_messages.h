// SPDX-License-Identifier: GPL-3.0-or-later
// SignalingMessage: one frame of the signaling protocol, holding exactly one
// of the message records. Frames are the JSON text of one object whose first
// key "t" names the message; the record's own keys follow at the top level.
//
// Consumers dispatch with as<T>():
//
//   if (const auto* answer = msg.as<AnswerMessage>()) { ... }
//
// Any record converts implicitly, so send(PingMessage{}) works wherever a
// SignalingMessage is expected. decode() throws JsonDecodeError for a frame
// that is not a JSON object, has a "t" that is not text, or whose known
// message has a wrongly typed key; a frame with another (or no) "t" becomes
// an UnknownMessage. Plain value; any thread.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/json.h"
#include "protocol/signaling/error_message.h"
#include "protocol/signaling/signaling_registration.h"
#include "protocol/signaling/signaling_session.h"
#include "protocol/signaling/signaling_values.h"

namespace vx {

// A frame whose "t" this system does not know, kept whole; every consumer
// ignores it.
struct UnknownMessage {
  Json object;
  // The frame's "t", "" when it had none.
  std::string type() const;
  bool operator==(const UnknownMessage&) const = default;
};

class SignalingMessage {
 public:
  using Variant = std::variant<RegisterMessage, RegisteredMessage, PingMessage, PongMessage, PresenceSubMessage,
                               PresenceMessage, ConnectMessage, IncomingMessage, AnswerMessage, SdpMessage, IceMessage,
                               ByeMessage, ErrorMessage, LinkCodeRequestMessage, LinkCodeMessage, UnknownMessage>;

  template <typename T>
    requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, SignalingMessage>)
  SignalingMessage(T&& record) : v_(std::forward<T>(record)) {}  // NOLINT: implicit by design

  // The message's "t".
  std::string type() const;
  // The whole frame object: "t" first, then the record's keys.
  Json toJson() const;
  // The frame text.
  std::string encode() const;
  // The record for one received frame; throws JsonDecodeError.
  static SignalingMessage decode(std::string_view text);

  template <typename T>
  const T* as() const {
    return std::get_if<T>(&v_);
  }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }
  const Variant& variant() const { return v_; }

  bool operator==(const SignalingMessage&) const = default;

 private:
  Variant v_;
};

}  // namespace vx
