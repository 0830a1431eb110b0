// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/control/control_messages.h"

#include <utility>

#include "base/base64.h"
#include "base/json_read.h"
#include "base/json_write.h"
#include "protocol/signaling/signaling_values.h"

namespace vx::control {
namespace {

// Builds and reads the JSON messages of the control channel. Each builder starts from an object
// holding the type under "t" and adds its own fields, and encode turns the finished object into
// text. On the receiving side messageType gives the type to choose by, and the field readers then
// replace missing or wrongly typed values with a default or an empty result, so that most bad
// fields do not end in an exception.
Json typed(const char* type) {
  Json m = Json::object();
  m["t"] = type;
  return m;
}

// An integer read by value (reals truncated); nothing when it is missing,
// not a number, or out of the 64-bit range.
std::optional<std::int64_t> integer(const Json& message, const char* key) {
  auto it = message.find(key);
  // The type is tested first, so text such as "12" counts as missing instead of being converted.
  if (it == message.end() || !it->is_number()) return std::nullopt;
  try {
    // toInt64 throws when the value does not fit; turning that into an empty result lets
    // readCursor treat missing and oversized numbers alike.
    return toInt64(*it, key);
  } catch (const JsonDecodeError&) {
    return std::nullopt;
  }
}

}  // namespace

Json hello() { return typed("hello"); }

Json mouseMove(double x, double y) {
  Json m = typed("mouse_move");
  m["x"] = x;
  m["y"] = y;
  return m;
}

Json mouseButton(MouseButton button, bool down, double x, double y) {
  // Press and release differ only in the message type; the position and button fields are the same
  // for both.
  Json m = typed(down ? "mouse_down" : "mouse_up");
  m["x"] = x;
  m["y"] = y;
  m["button"] = std::string(toName(button));
  return m;
}

Json wheel(double x, double y, double dx, double dy) {
  Json m = typed("wheel");
  m["x"] = x;
  m["y"] = y;
  m["dx"] = dx;
  m["dy"] = dy;
  return m;
}

Json key(std::int64_t code, const std::optional<std::string>& text, const std::vector<std::string>& mods, bool down) {
  Json m = typed(down ? "key_down" : "key_up");
  m["code"] = code;
  // A key without text still carries the "text" key, as null, and readKeyText turns that back into
  // an empty optional.
  m["text"] = text ? Json(validUtf8(*text)) : Json(nullptr);
  m["mods"] = stringArrayJson(mods);
  return m;
}

Json keyCombo(const std::string& name) {
  Json m = typed("key_combo");
  m["name"] = validUtf8(name);
  return m;
}

Json selectScreen(std::int64_t index) {
  Json m = typed("select_screen");
  m["index"] = index;
  return m;
}

Json quality(QualityMode mode) {
  Json m = typed("quality");
  m["mode"] = std::string(toName(mode));
  return m;
}

Json privacy(bool on) {
  Json m = typed("privacy");
  m["on"] = on;
  return m;
}

Json screenshot() { return typed("screenshot"); }

Json record(bool on) {
  Json m = typed("record");
  m["on"] = on;
  return m;
}

Json linkRequest() { return typed("link_request"); }

Json linked() { return typed("linked"); }

Json hostInfo(const std::string& platform, bool privacyScreen) {
  Json m = typed("host_info");
  m["platform"] = platform;
  m["privacy_screen"] = privacyScreen;
  return m;
}

Json screens(const std::vector<ScreenInfo>& list) {
  // An empty list is sent as an empty array, so "items" is always present.
  Json items = Json::array();
  for (const ScreenInfo& s : list) items.push_back(s.toJson());
  Json m = typed("screens");
  m["items"] = std::move(items);
  return m;
}

Json rights(const std::vector<SessionRight>& list) {
  Json m = typed("rights");
  m["rights"] = rightsToJson(list);
  return m;
}

Json cursor(std::int64_t id, const RemoteCursor& c) {
  // The id is a separate argument and not part of RemoteCursor; readCursor likewise demands it but
  // does not return it, so a receiver that needs it must take it from the message.
  Json m = typed("cursor");
  m["id"] = id;
  m["w"] = c.w;
  m["h"] = c.h;
  m["hx"] = c.hx;
  m["hy"] = c.hy;
  m["sw"] = c.sw;
  // JSON cannot carry raw bytes, so the image travels as Base64 text, about a third larger: 300
  // bytes become 400 characters.
  m["png"] = encodeBase64(c.png);
  return m;
}

Json screenshotData(ByteView png) {
  Json m = typed("screenshot_data");
  m["png"] = encodeBase64(png);
  return m;
}

Json linkToken(const std::optional<std::string>& token) {
  Json m = typed("link_token");
  m["device_token"] = token ? Json(*token) : Json(nullptr);
  // This is derived from the token, so the two fields cannot disagree: a token gives false, and no
  // token gives null with true.
  m["refused"] = !token.has_value();
  return m;
}

Json clipboard(const std::string& text) {
  Json m = typed("clipboard");
  m["mime"] = "text/plain";
  m["data"] = validUtf8(text);
  return m;
}

Json chat(const std::string& text, std::int64_t ts) {
  Json m = typed("chat");
  m["text"] = validUtf8(text);
  m["ts"] = ts;
  return m;
}

Json end(const std::string& reason) {
  Json m = typed("end");
  m["reason"] = reason;
  return m;
}

std::string encode(const Json& message) { return dumpJson(message); }

std::string messageType(const Json& message) {
  auto it = message.find("t");
  // An empty result stands for both a missing and a non-text type, so a caller needs only one
  // check for messages it cannot name.
  if (it == message.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

MouseButton readButton(const Json& message) {
  auto it = message.find("button");
  if (it == message.end() || !it->is_string()) return MouseButton::left;
  // Two fallbacks meet here: a missing or non-text button has already returned left, and a text
  // that names no button gives left too.
  return enumFromName<MouseButton>(it->get_ref<const std::string&>()).value_or(MouseButton::left);
}

QualityMode readQualityMode(const Json& message) {
  auto it = message.find("mode");
  if (it == message.end() || !it->is_string()) return QualityMode::balanced;
  return enumFromName<QualityMode>(it->get_ref<const std::string&>()).value_or(QualityMode::balanced);
}

std::optional<std::string> readKeyText(const Json& message) {
  auto it = message.find("text");
  // Empty text is still a value: "" comes back as an empty string, while null gives no value at
  // all.
  if (it == message.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::vector<std::string> readMods(const Json& message) {
  std::vector<std::string> out;
  const Json* list = readArray(message, "mods");
  // readArray signals an absent list with a null pointer, which must be tested before the loop
  // dereferences it.
  if (!list) return out;
  for (const Json& e : *list) {
    // Scalars read as everywhere else; null, lists and objects keep their
    // JSON text, so no element is lost.
    out.push_back(e.is_primitive() && !e.is_null() ? scalarToText(e, "\"mods\" element") : e.dump());
  }
  return out;
}

bool isRefused(const Json& message) { return readExactlyTrue(message, "refused"); }

std::optional<RemoteCursor> readCursor(const Json& message) {
  auto id = integer(message, "id");
  auto w = integer(message, "w");
  auto h = integer(message, "h");
  auto hx = integer(message, "hx");
  auto hy = integer(message, "hy");
  auto png = message.find("png");
  // Everything required is checked before the image is decoded, so the dereferences below are
  // valid and no decoding is spent on an incomplete message.
  if (!id || !w || !h || !hx || !hy || png == message.end() || !png->is_string()) return std::nullopt;
  RemoteCursor c;
  try {
    c.png = decodeBase64(png->get_ref<const std::string&>());
  } catch (const JsonDecodeError&) {
    // Malformed Base64 drops the whole cursor, in the same way as a missing field, so callers see
    // no exception from it.
    return std::nullopt;
  }
  c.w = *w;
  c.h = *h;
  c.hx = *hx;
  c.hy = *hy;
  // Unlike the other numbers this one is optional, so a sender that leaves it out still gets its
  // cursor accepted.
  c.sw = integer(message, "sw").value_or(0);
  return c;
}

std::string encodeBase64(ByteView bytes) { return base64::encode(bytes); }

Bytes decodeBase64(std::string_view text) {
  auto bytes = base64::decodeStrict(text);
  // decodeStrict reports failure by an empty optional; it becomes an exception here, which direct
  // callers must expect and readCursor catches.
  if (!bytes) throw JsonDecodeError("malformed Base64");
  return std::move(*bytes);
}

}  // namespace vx::control
