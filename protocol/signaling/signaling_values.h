// SPDX-License-Identifier: GPL-3.0-or-later
// The values nested inside signaling messages: the description of a session
// end (RemotePeer), the client's proof (ConnectAuth), the ICE server list
// handed out at registration (IceConfig), one presence entry (PresenceItem),
// a session description and an ICE candidate as relayed between peers, and
// the right lists every request and answer carries. Plain immutable values;
// fromJson throws JsonDecodeError on a wrongly typed key. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.h"
#include "base/json.h"
#include "protocol/enums.h"

namespace vx {

// One end of a session as it presents itself in "connect" and "incoming".
struct RemotePeer {
  std::string vxId;
  std::string name;
  std::string initials;
  std::string pubkey;
  std::string platform;  // written only when not empty

  Json toJson() const;
  static RemotePeer fromJson(const Json& obj);
  bool operator==(const RemotePeer&) const = default;
};

// The client's right to connect: a password proof ("session") or account
// trust ("trusted", with an empty proof).
struct ConnectAuth {
  std::string kind = "session";
  std::string nonce;  // Base64 of the request's 16 random bytes
  std::string proof;  // Base64 of the 32-byte proof

  Json toJson() const;
  static ConnectAuth fromJson(const Json& obj);
  bool operator==(const ConnectAuth&) const = default;
};

// The ICE servers of a registration: WebRTC ICE-server dictionaries passed
// unchanged to the WebRTC stack.
struct IceConfig {
  std::vector<Json> iceServers;

  Json toJson() const;
  // From the "ice" object, or nullptr when there is none (empty list).
  static IceConfig fromJson(const Json* ice);
  bool operator==(const IceConfig&) const = default;
};

struct PresenceItem {
  std::string vxId;
  bool online = false;
  std::optional<DateTime> lastSeen;

  Json toJson() const;
  static PresenceItem fromJson(const Json& obj);
  bool operator==(const PresenceItem&) const = default;
};

// The "desc" of an "sdp" message.
struct SdpDescription {
  std::string type;  // "offer" or "answer"
  std::string sdp;

  Json toJson() const;
  static SdpDescription fromJson(const Json& obj);
  bool operator==(const SdpDescription&) const = default;
};

// The "cand" of an "ice" message.
struct IceCandidate {
  std::string candidate;
  std::optional<std::string> sdpMid;
  std::optional<std::int64_t> sdpMLineIndex;

  Json toJson() const;
  static IceCandidate fromJson(const Json& obj);
  bool operator==(const IceCandidate&) const = default;
};

// Rights on the wire: an array of right names. Reading keeps the order and
// drops every element that names no right (non-text elements included);
// absent or null gives an empty list; a value that is not an array throws.
Json rightsToJson(const std::vector<SessionRight>& rights);
std::vector<SessionRight> readRights(const Json& obj, std::string_view key);

}  // namespace vx
