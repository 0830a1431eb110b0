// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "base/json.h"
#include "protocol/enums.h"
#include "protocol/signaling/signaling_values.h"

namespace vx {

struct ConnectMessage {
  static constexpr std::string_view type = "connect";
  std::string req;     // fresh UUID v4
  std::string hostId;  // the device asked for a session
  RemotePeer from;
  std::vector<SessionRight> rights;
  ConnectAuth auth;

  Json toJson() const;
  static ConnectMessage fromJson(const Json& obj);
  bool operator==(const ConnectMessage&) const = default;
};

struct IncomingMessage {
  static constexpr std::string_view type = "incoming";
  std::string req;
  RemotePeer from;
  std::vector<SessionRight> rights;
  ConnectAuth auth;
  std::int64_t expiresIn = 60;  // seconds the request stays valid
  // The service checked a "trusted" request: both devices belong to one
  // account that marked the requester trusted. Only exactly JSON true
  // counts; written only when set.
  bool vouched = false;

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
  // Seconds before asking again makes sense (a lock-out's time left);
  // written only when above 0.
  std::int64_t retryAfter = 0;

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

// Host: asks the service for a one-time code that links this device to the
// account of the peer of session "req" (sent instead of the device's own
// token, which never leaves the device).
struct LinkCodeRequestMessage {
  static constexpr std::string_view type = "link_code_request";
  std::string req;

  Json toJson() const;
  static LinkCodeRequestMessage fromJson(const Json& obj);
  bool operator==(const LinkCodeRequestMessage&) const = default;
};

// The service's answer: the code and how many seconds it stays valid; no
// code when the service refused.
struct LinkCodeMessage {
  static constexpr std::string_view type = "link_code";
  std::string req;
  std::optional<std::string> code;
  std::int64_t expiresIn = 0;

  Json toJson() const;
  static LinkCodeMessage fromJson(const Json& obj);
  bool operator==(const LinkCodeMessage&) const = default;
};

}  // namespace vx
