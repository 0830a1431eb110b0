// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/signaling/signaling_values.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Converts the values nested in signaling messages to JSON and back, and the lists of rights with
// them. Apart from IceConfig, the readers build their struct with positional braces, so the order
// of the read calls must follow the order of the members in the header. Empty optionals are
// written as null and keep their key, while an empty platform drops its key.
Json RemotePeer::toJson() const {
  Json j = Json::object();
  j["vx_id"] = validUtf8(vxId);
  j["name"] = validUtf8(name);
  j["initials"] = validUtf8(initials);
  j["pubkey"] = validUtf8(pubkey);
  if (!platform.empty()) j["platform"] = validUtf8(platform);
  return j;
}

RemotePeer RemotePeer::fromJson(const Json& obj) {
  requireObject(obj, "\"from\"");
  return RemotePeer{readString(obj, "vx_id"), readString(obj, "name"), readString(obj, "initials"),
                    readString(obj, "pubkey"), readString(obj, "platform")};
}

Json ConnectAuth::toJson() const {
  Json j = Json::object();
  j["kind"] = validUtf8(kind);
  j["nonce"] = validUtf8(nonce);
  j["proof"] = validUtf8(proof);
  return j;
}

ConnectAuth ConnectAuth::fromJson(const Json& obj) {
  requireObject(obj, "\"auth\"");
  // A proof without "kind" counts as "session", the password kind, and not as account trust.
  return ConnectAuth{readString(obj, "kind", "session"), readString(obj, "nonce"), readString(obj, "proof")};
}

Json IceConfig::toJson() const {
  Json j = Json::object();
  // Created before the loop so that an empty list is still written, as an empty array.
  j["iceServers"] = Json::array();
  for (const auto& s : iceServers) j["iceServers"].push_back(s);
  return j;
}

IceConfig IceConfig::fromJson(const Json* ice) {
  IceConfig c;
  // A null pointer means that the registration carried no "ice" object; it gives an empty list and
  // is no error.
  if (!ice) return c;
  requireObject(*ice, "\"ice\"");
  if (const Json* list = readArray(*ice, "iceServers")) {
    // Each server is kept whole, with its keys unread. One element that is not an object makes the
    // whole config fail, unlike readRights, which skips what it cannot use.
    for (const Json& server : *list) c.iceServers.push_back(requireObject(server, "ICE server"));
  }
  return c;
}

Json PresenceItem::toJson() const {
  Json j = Json::object();
  j["vx_id"] = validUtf8(vxId);
  j["online"] = online;
  j["last_seen"] = lastSeen ? Json(lastSeen->toIso8601()) : Json(nullptr);
  return j;
}

PresenceItem PresenceItem::fromJson(const Json& obj) {
  requireObject(obj, "presence item");
  return PresenceItem{readString(obj, "vx_id"), readBool(obj, "online"), readDateTime(obj, "last_seen")};
}

Json SdpDescription::toJson() const {
  Json j = Json::object();
  j["type"] = validUtf8(type);
  j["sdp"] = validUtf8(sdp);
  return j;
}

SdpDescription SdpDescription::fromJson(const Json& obj) {
  requireObject(obj, "\"desc\"");
  return SdpDescription{readString(obj, "type"), readString(obj, "sdp")};
}

Json IceCandidate::toJson() const {
  Json j = Json::object();
  j["candidate"] = validUtf8(candidate);
  j["sdpMid"] = sdpMid ? Json(validUtf8(*sdpMid)) : Json(nullptr);
  // The test asks whether an index is present, not whether it is nonzero: index 0 is written as 0,
  // and only a missing one as null.
  j["sdpMLineIndex"] = sdpMLineIndex ? Json(*sdpMLineIndex) : Json(nullptr);
  return j;
}

IceCandidate IceCandidate::fromJson(const Json& obj) {
  requireObject(obj, "\"cand\"");
  return IceCandidate{readString(obj, "candidate"), readOptionalString(obj, "sdpMid"),
                      readOptionalInt(obj, "sdpMLineIndex")};
}

Json rightsToJson(const std::vector<SessionRight>& rights) {
  Json j = Json::array();
  // Order and duplicates go out as they stand in the list.
  for (SessionRight r : rights) j.push_back(std::string(toName(r)));
  return j;
}

std::vector<SessionRight> readRights(const Json& obj, std::string_view key) {
  std::vector<SessionRight> out;
  const Json* list = readArray(obj, key);
  if (!list) return out;
  for (const Json& e : *list) {
    // Only text can name a right; anything else matches none and is dropped.
    if (!e.is_string()) continue;
    // get_ref throws on a value that is not text, so the check above has to come first. Duplicates
    // are kept: a known name, an unknown one and the known one again give two entries.
    if (auto r = sessionRightFromName(e.get_ref<const std::string&>())) out.push_back(*r);
  }
  return out;
}

}  // namespace vx
