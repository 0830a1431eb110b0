// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/signaling/signaling_messages.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Wraps the message records in one variant and moves them to and from frame text. Encoding puts
// "t" first and merges the record's own keys beside it; decoding reads "t" and hands the whole
// object to the matching record's fromJson(). Frames that match nothing are kept whole.
std::string UnknownMessage::type() const {
  auto it = object.find("t");
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string SignalingMessage::type() const {
  return std::visit(
      [](const auto& m) -> std::string {
        using M = std::decay_t<decltype(m)>;
        // UnknownMessage finds its type in the stored object at run time; the other records have
        // it as a static constant.
        if constexpr (std::is_same_v<M, UnknownMessage>) {
          return m.type();
        } else {
          return std::string(M::type);
        }
      },
      v_);
}

Json SignalingMessage::toJson() const {
  // The stored object already holds its own "t", if any, so it goes out unchanged.
  if (const auto* unknown = as<UnknownMessage>()) return unknown->object;
  Json frame = Json::object();
  frame["t"] = type();
  std::visit(
      [&frame](const auto& m) {
        // The check must be made at compile time, because UnknownMessage has no toJson() and the
        // call would not compile for it.
        if constexpr (!std::is_same_v<std::decay_t<decltype(m)>, UnknownMessage>) {
          Json body = m.toJson();
          for (auto& [key, value] : body.items()) frame[key] = std::move(value);
        }
      },
      v_);
  return frame;
}

std::string SignalingMessage::encode() const { return dumpJson(toJson()); }

SignalingMessage SignalingMessage::decode(std::string_view text) {
  // parseJson reports only the position of a fault: the library's own text
  // quotes the frame, which may carry a token or a proof.
  Json obj = parseJson(text);
  // type_name() gives only the kind of value, such as "array", so no frame content gets into the
  // error text.
  if (!obj.is_object()) throw JsonDecodeError(std::string("frame is not an object but ") + obj.type_name());
  const std::string t = readString(obj, "t");
  // RegisterMessage, PingMessage, PresenceSubMessage, ConnectMessage and LinkCodeRequestMessage
  // are not tried here, so their frames decode as UnknownMessage.
  if (t == RegisteredMessage::type) return RegisteredMessage::fromJson(obj);
  if (t == PongMessage::type) return PongMessage::fromJson(obj);
  if (t == PresenceMessage::type) return PresenceMessage::fromJson(obj);
  if (t == IncomingMessage::type) return IncomingMessage::fromJson(obj);
  if (t == AnswerMessage::type) return AnswerMessage::fromJson(obj);
  if (t == SdpMessage::type) return SdpMessage::fromJson(obj);
  if (t == IceMessage::type) return IceMessage::fromJson(obj);
  if (t == ByeMessage::type) return ByeMessage::fromJson(obj);
  if (t == ErrorMessage::type) return ErrorMessage::fromJson(obj);
  if (t == LinkCodeMessage::type) return LinkCodeMessage::fromJson(obj);
  return UnknownMessage{std::move(obj)};
}

}  // namespace vx
