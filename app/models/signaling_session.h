// The signaling messages of one session: the client's request ("connect"),
// its delivery to the host ("incoming"), the host's answer, and the relayed
// session descriptions, ICE candidates and end. Every one names its session
// by the request identifier "req". Plain immutable values; `type` is the
// message's "t"; toJson() gives the keys after "t" in wire order; fromJson
// throws JsonDecodeError on a wrongly typed key. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/models/enums.h"
#include "app/models/signaling_values.h"

namespace vx {

struct ConnectMessage {
  static constexpr std::string_view type = "connect";
  std::string req;     // fresh UUID v4
  std::string hostId;  // the device asked for a session
  RemotePeer from;
  std::vector<SessionRight> rights;
  ConnectAuth auth;

  Json toJson() const;
  bool operator==(const ConnectMessage&) const = default;
};

struct IncomingMessage {
  static constexpr std::string_view type = "incoming";
  std::string req;
  RemotePeer from;
  std::vector<SessionRight> rights;
  ConnectAuth auth;
  std::int64_t expiresIn = 60;  // seconds the request stays valid

  Json toJson() const;
  static IncomingMessage fromJson(const Json& obj);
  bool operator==(const IncomingMessage&) const = default;
};

struct AnswerMessage {
  static constexpr std::string_view type = "answer";
  std::string req;
  bool accepted = false;
  std::vector<SessionRight> rights;       // granted; empty when refused
  std::optional<std::string> reason;      // always written, null when none
  std::optional<std::string> hostPubkey;  // written only when set

  Json toJson() const;
  static AnswerMessage fromJson(const Json& obj);
  bool operator==(const AnswerMessage&) const = default;
};

struct SdpMessage {
  static constexpr std::string_view type = "sdp";
  std::string req;
  std::string to;
  SdpDescription desc;

  Json toJson() const;
  static SdpMessage fromJson(const Json& obj);
  bool operator==(const SdpMessage&) const = default;
};

struct IceMessage {
  static constexpr std::string_view type = "ice";
  std::string req;
  std::string to;
  IceCandidate cand;

  Json toJson() const;
  static IceMessage fromJson(const Json& obj);
  bool operator==(const IceMessage&) const = default;
};

struct ByeMessage {
  static constexpr std::string_view type = "bye";
  std::string req;
  std::string to;
  std::string reason = "network";

  Json toJson() const;
  static ByeMessage fromJson(const Json& obj);
  bool operator==(const ByeMessage&) const = default;
};

}  // namespace vx
