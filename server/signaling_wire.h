// SignalingWire: the frames the signaling service writes, each with "t" first
// and its keys in the protocol's order, and the time format of the wire.
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace vx::server {

struct PresenceEntry {
  std::string vxId;
  bool online = false;
  std::optional<std::int64_t> lastSeenMillis;  // none: never seen
};

class SignalingWire {
 public:
  static std::string registered(const std::string& vxId, const std::string& deviceToken, const Json& ice,
                                bool linked, bool trusted, const std::string& trustedReason);
  static std::string pong(std::int64_t ts);
  static std::string presence(const std::vector<PresenceEntry>& items);
  // "vouched": true (only when set) tells the host that this service checked
  // a "trusted" request against the account's trust.
  static std::string incoming(const std::string& req, const Json& from, const Json& rights, const Json& auth,
                              int expiresIn, bool vouched = false);
  // "code" is null when the request for one was refused.
  static std::string linkCode(const std::string& req, const std::optional<std::string>& code,
                              std::int64_t expiresIn);
  // "req" is written as null when the error concerns the connection itself;
  // "retry_after" only when positive.
  static std::string error(const std::optional<std::string>& req, const std::string& code,
                           const std::string& message, std::int64_t retryAfter = 0);

  // ISO-8601 UTC with milliseconds: "2026-01-01T00:00:00.000Z".
  static std::string isoTime(std::int64_t unixMillis);
  // Compact text of a frame that never throws on odd strings.
  static std::string dump(const Json& frame);
};

}  // namespace vx::server
