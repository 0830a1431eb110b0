// SPDX-License-Identifier: GPL-3.0-or-later
// The signaling messages that keep a device known to the service:
// registration, keep-alive and presence. Plain immutable values; `type` is
// the message's "t"; toJson() gives the keys after "t" in wire order;
// fromJson (the device reads what the service sends, the service what the
// device sends) throws JsonDecodeError on a wrongly typed key. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "base/json.h"
#include "protocol/signaling/signaling_values.h"

namespace vx {

// Registers this device; sent on every (re)connection and again to update
// the registration.
struct RegisterMessage {
  static constexpr std::string_view type = "register";

  std::string pubkey;                      // Base64 X25519 public key
  std::optional<std::string> deviceToken;  // null until the service gave one
  std::string deviceName;
  std::string osVersion;
  std::string appVersion;
  bool acceptsIncoming = true;
  std::string hardwareId;  // "hardware_id" is written only when not empty
  bool trusted = false;    // opts in to account trust
  // This program's platform; decoding keeps what the device wrote ("" when
  // it wrote none).
  std::string platform = "linux";

  // An equal record whose device token is `token` when given, else kept.
  RegisterMessage copyWith(std::optional<std::string> token) const;
  Json toJson() const;
  static RegisterMessage fromJson(const Json& obj);
  bool operator==(const RegisterMessage&) const = default;
};

// The service accepted the registration.
struct RegisteredMessage {
  static constexpr std::string_view type = "registered";

  std::string vxId;
  std::string deviceToken;
  std::optional<DateTime> expiresAt;
  IceConfig ice;
  bool linked = false;
  bool trusted = false;
  std::string trustedReason;

  // Writes only "vx_id", "device_token", "expires_at" and "ice".
  Json toJson() const;
  static RegisteredMessage fromJson(const Json& obj);
  bool operator==(const RegisteredMessage&) const = default;
};

struct PingMessage {
  static constexpr std::string_view type = "ping";
  Json toJson() const { return Json::object(); }
  bool operator==(const PingMessage&) const = default;
};

struct PongMessage {
  static constexpr std::string_view type = "pong";
  std::int64_t ts = 0;
  Json toJson() const;
  static PongMessage fromJson(const Json& obj);
  bool operator==(const PongMessage&) const = default;
};

struct PresenceSubMessage {
  static constexpr std::string_view type = "presence_sub";
  std::vector<std::string> ids;
  Json toJson() const;
  static PresenceSubMessage fromJson(const Json& obj);
  bool operator==(const PresenceSubMessage&) const = default;
};

struct PresenceMessage {
  static constexpr std::string_view type = "presence";
  std::vector<PresenceItem> items;
  Json toJson() const;
  static PresenceMessage fromJson(const Json& obj);
  bool operator==(const PresenceMessage&) const = default;
};

}  // namespace vx
