// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/signaling/signaling_session.h"

#include <algorithm>

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Turns the session messages into JSON objects and back. A writer starts from an empty object,
// passes text through validUtf8 and leaves nested values to their own toJson. A reader first
// requires an object, naming the message for the error, then reads key by key; a nested object
// that readObject does not return leaves that member at its default. No state is shared, so a
// writer and its reader agree only through the spelling of the keys: rename a key in both or in
// neither.
Json ConnectMessage::toJson() const {
  Json j = Json::object();
  j["req"] = validUtf8(req);
  j["host_id"] = validUtf8(hostId);
  j["from"] = from.toJson();
  j["rights"] = rightsToJson(rights);
  j["auth"] = auth.toJson();
  return j;
}

ConnectMessage ConnectMessage::fromJson(const Json& obj) {
  requireObject(obj, "connect");
  ConnectMessage m;
  m.req = readString(obj, "req");
  m.hostId = readString(obj, "host_id");
  if (const Json* from = readObject(obj, "from")) m.from = RemotePeer::fromJson(*from);
  // A right name that is not known here does not fail the message: readRights skips it, so the
  // decoded list can be shorter than the one sent, or empty.
  m.rights = readRights(obj, "rights");
  if (const Json* auth = readObject(obj, "auth")) m.auth = ConnectAuth::fromJson(*auth);
  return m;
}

// The same body as "connect" without "host_id", plus the request's lifetime and, when set, the
// service's mark.
Json IncomingMessage::toJson() const {
  Json j = Json::object();
  j["req"] = validUtf8(req);
  j["from"] = from.toJson();
  j["rights"] = rightsToJson(rights);
  j["auth"] = auth.toJson();
  j["expires_in"] = expiresIn;
  if (vouched) j["vouched"] = true;
  return j;
}

IncomingMessage IncomingMessage::fromJson(const Json& obj) {
  requireObject(obj, "incoming");
  IncomingMessage m;
  m.req = readString(obj, "req");
  if (const Json* from = readObject(obj, "from")) m.from = RemotePeer::fromJson(*from);
  m.rights = readRights(obj, "rights");
  if (const Json* auth = readObject(obj, "auth")) m.auth = ConnectAuth::fromJson(*auth);
  // The fallback equals the member's initial value, so a message without the key decodes to the
  // lifetime of a default-built one; change both together.
  m.expiresIn = readInt(obj, "expires_in", 60);
  m.vouched = readExactlyTrue(obj, "vouched");
  return m;
}

Json AnswerMessage::toJson() const {
  Json j = Json::object();
  j["req"] = validUtf8(req);
  j["accepted"] = accepted;
  j["rights"] = rightsToJson(rights);
  // Both arms are wrapped in Json to give the conditional one type that can hold either text or
  // JSON null.
  j["reason"] = reason ? Json(validUtf8(*reason)) : Json(nullptr);
  if (hostPubkey) j["host_pubkey"] = validUtf8(*hostPubkey);
  // A negative value is left out just as 0 is, and so comes back as 0. A value above 86400 is
  // written unchanged and cut to 86400 by fromJson.
  if (retryAfter > 0) j["retry_after"] = retryAfter;
  return j;
}

AnswerMessage AnswerMessage::fromJson(const Json& obj) {
  requireObject(obj, "answer");
  AnswerMessage m;
  m.req = readString(obj, "req");
  m.accepted = readBool(obj, "accepted", false);
  m.rights = readRights(obj, "rights");
  m.reason = readOptionalString(obj, "reason");
  m.hostPubkey = readOptionalString(obj, "host_pubkey");
  // A day at most: the value is the host's, shown to the user.
  m.retryAfter = std::clamp<std::int64_t>(readInt(obj, "retry_after", 0), 0, 86400);
  return m;
}

Json SdpMessage::toJson() const {
  Json j = Json::object();
  j["req"] = validUtf8(req);
  j["to"] = validUtf8(to);
  j["desc"] = desc.toJson();
  return j;
}

SdpMessage SdpMessage::fromJson(const Json& obj) {
  requireObject(obj, "sdp");
  SdpMessage m;
  m.req = readString(obj, "req");
  m.to = readString(obj, "to");
  // Without "desc" the message still decodes, with an empty type and an empty sdp, so a successful
  // decode does not prove that a description came.
  if (const Json* desc = readObject(obj, "desc")) m.desc = SdpDescription::fromJson(*desc);
  return m;
}

Json IceMessage::toJson() const {
  Json j = Json::object();
  j["req"] = validUtf8(req);
  j["to"] = validUtf8(to);
  j["cand"] = cand.toJson();
  return j;
}

IceMessage IceMessage::fromJson(const Json& obj) {
  requireObject(obj, "ice");
  IceMessage m;
  m.req = readString(obj, "req");
  m.to = readString(obj, "to");
  if (const Json* cand = readObject(obj, "cand")) m.cand = IceCandidate::fromJson(*cand);
  return m;
}

Json ByeMessage::toJson() const {
  Json j = Json::object();
  j["req"] = validUtf8(req);
  j["to"] = validUtf8(to);
  j["reason"] = validUtf8(reason);
  return j;
}

ByeMessage ByeMessage::fromJson(const Json& obj) {
  requireObject(obj, "bye");
  // The values are matched to the members by position, and all three are text: swapping two would
  // still compile. The fallback "network" repeats the member's initial value.
  return ByeMessage{readString(obj, "req"), readString(obj, "to"), readString(obj, "reason", "network")};
}

Json LinkCodeRequestMessage::toJson() const {
  Json j = Json::object();
  j["req"] = validUtf8(req);
  return j;
}

LinkCodeRequestMessage LinkCodeRequestMessage::fromJson(const Json& obj) {
  requireObject(obj, "link_code_request");
  return LinkCodeRequestMessage{readString(obj, "req")};
}

Json LinkCodeMessage::toJson() const {
  Json j = Json::object();
  j["req"] = validUtf8(req);
  // A refusal keeps the key and writes null, which the reader turns back into an empty optional.
  j["code"] = code ? Json(validUtf8(*code)) : Json(nullptr);
  j["expires_in"] = expiresIn;
  return j;
}

LinkCodeMessage LinkCodeMessage::fromJson(const Json& obj) {
  requireObject(obj, "link_code");
  return LinkCodeMessage{readString(obj, "req"), readOptionalString(obj, "code"), readInt(obj, "expires_in", 0)};
}

}  // namespace vx
