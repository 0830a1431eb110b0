// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/signaling/signaling_registration.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Converts the registration, pong and presence records to and from the JSON bodies of their
// frames. Writers leave out "t", which SignalingMessage adds, and readers ignore it, so they
// accept the whole frame object. Each reader first requires an object, then fills a fresh record.
RegisterMessage RegisterMessage::copyWith(std::optional<std::string> token) const {
  RegisterMessage copy = *this;
  // No token means "keep the current one", so this method cannot remove a token; an empty string
  // does replace it.
  if (token) copy.deviceToken = std::move(token);
  return copy;
}

Json RegisterMessage::toJson() const {
  Json j = Json::object();
  j["pubkey"] = validUtf8(pubkey);
  // A missing token is sent as an explicit null, unlike hardware_id below, whose key is dropped
  // when the text is empty.
  j["device_token"] = deviceToken ? Json(validUtf8(*deviceToken)) : Json(nullptr);
  Json device = Json::object();
  device["name"] = validUtf8(deviceName);
  device["platform"] = validUtf8(platform);
  device["os_version"] = validUtf8(osVersion);
  device["app_version"] = validUtf8(appVersion);
  j["device"] = std::move(device);
  j["accepts_incoming"] = acceptsIncoming;
  if (!hardwareId.empty()) j["hardware_id"] = validUtf8(hardwareId);
  j["trusted"] = trusted;
  return j;
}

RegisterMessage RegisterMessage::fromJson(const Json& obj) {
  requireObject(obj, "register");
  RegisterMessage m;
  m.pubkey = readString(obj, "pubkey");
  m.deviceToken = readOptionalString(obj, "device_token");
  // Drops any preset platform of a fresh record, so a frame without "device" reads as an empty
  // platform and not as that preset.
  m.platform.clear();
  if (const Json* device = readObject(obj, "device")) {
    m.deviceName = readString(*device, "name");
    m.platform = readString(*device, "platform");
    m.osVersion = readString(*device, "os_version");
    m.appVersion = readString(*device, "app_version");
  }
  // The two flags default in opposite ways: without its key, accepts_incoming reads as true and
  // trusted as false.
  m.acceptsIncoming = readBool(obj, "accepts_incoming", true);
  m.hardwareId = readString(obj, "hardware_id");
  m.trusted = readBool(obj, "trusted", false);
  return m;
}

// Writes only the identifier, token, expiry and ICE settings. The linked, trusted and
// trustedReason fields are read by fromJson() but not written here, so a round trip resets them.
Json RegisteredMessage::toJson() const {
  Json j = Json::object();
  j["vx_id"] = validUtf8(vxId);
  j["device_token"] = validUtf8(deviceToken);
  j["expires_at"] = expiresAt ? Json(expiresAt->toIso8601()) : Json(nullptr);
  j["ice"] = ice.toJson();
  return j;
}

RegisteredMessage RegisteredMessage::fromJson(const Json& obj) {
  requireObject(obj, "registered");
  RegisteredMessage m;
  m.vxId = readString(obj, "vx_id");
  m.deviceToken = readString(obj, "device_token");
  m.expiresAt = readDateTime(obj, "expires_at");
  // Passes on a pointer, not a reference, so IceConfig also handles a frame that has no "ice"
  // object.
  m.ice = IceConfig::fromJson(readObject(obj, "ice"));
  m.linked = readExactlyTrue(obj, "linked");
  m.trusted = readExactlyTrue(obj, "trusted");
  m.trustedReason = readString(obj, "trusted_reason");
  return m;
}

Json PongMessage::toJson() const {
  Json j = Json::object();
  j["ts"] = ts;
  return j;
}

PongMessage PongMessage::fromJson(const Json& obj) {
  requireObject(obj, "pong");
  return PongMessage{readInt(obj, "ts", 0)};
}

Json PresenceSubMessage::toJson() const {
  Json list = Json::array();
  for (const auto& id : ids) list.push_back(validUtf8(id));
  Json j = Json::object();
  j["ids"] = std::move(list);
  return j;
}

// The list keeps the order of the identifiers in the frame.
PresenceSubMessage PresenceSubMessage::fromJson(const Json& obj) {
  requireObject(obj, "presence_sub");
  return PresenceSubMessage{readStringList(obj, "ids")};
}

Json PresenceMessage::toJson() const {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item.toJson());
  Json j = Json::object();
  j["items"] = std::move(list);
  return j;
}

PresenceMessage PresenceMessage::fromJson(const Json& obj) {
  requireObject(obj, "presence");
  PresenceMessage m;
  // Without "items" the loop is skipped and the message holds an empty list.
  if (const Json* list = readArray(obj, "items")) {
    // An exception from one item is not caught here, so a single malformed item rejects the whole
    // message and no partial list is returned.
    for (const Json& item : *list) m.items.push_back(PresenceItem::fromJson(item));
  }
  return m;
}

}  // namespace vx
