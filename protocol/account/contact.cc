// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/account/contact.h"

#include <glib.h>

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {
namespace {

// The name's pieces between runs of (Unicode) white space and commas.
std::vector<std::string> namePieces(const std::string& name) {
  // The GLib calls below expect valid UTF-8; on malformed text, stepping by the lead byte's length
  // could carry p past end.
  const std::string text = validUtf8(name);
  std::vector<std::string> pieces;
  std::string current;
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char(p);
    const char* next = g_utf8_next_char(p);
    if (c == ',' || g_unichar_isspace(c)) {
      // Neighbouring separators must not produce empty pieces, because firstUpper needs at least
      // one character: "Doe, Jane" gives "Doe" and "Jane" although a comma and a space stand
      // between them.
      if (!current.empty()) pieces.push_back(std::move(current));
      // A moved-from string has unspecified content, so it is cleared before the next piece is
      // collected.
      current.clear();
    } else {
      current.append(p, next);
    }
    p = next;
  }
  // The last piece usually has no separator after it, so the loop leaves it here.
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

// The first character of a non-empty UTF-8 piece, upper-cased with the full
// case mapping (so a leading "ß" gives "SS").
std::string firstUpper(const std::string& piece) {
  const char* first = piece.c_str();
  const char* next = g_utf8_next_char(first);
  // The length is in bytes, not characters, and GLib allocates the result, which is copied before
  // being freed.
  gchar* upper = g_utf8_strup(first, next - first);
  std::string out(upper);
  g_free(upper);
  return out;
}

}  // namespace

std::string Contact::initials() const {
  const std::vector<std::string> pieces = namePieces(name);
  // Also reached by a name made only of spaces and commas.
  if (pieces.empty()) return "?";
  if (pieces.size() == 1) return firstUpper(pieces[0]);
  return firstUpper(pieces[0]) + firstUpper(pieces[1]);
}

Json Contact::toJson() const {
  Json j = Json::object();
  j["id"] = validUtf8(id);
  j["vx_id"] = validUtf8(vxId);
  j["name"] = validUtf8(name);
  j["tags"] = stringArrayJson(tags);
  j["trusted"] = trusted;
  j["last_connected"] = localDateTimeJson(lastConnected);
  // The key is written even without a platform, as null, which readOptionalString takes back.
  j["platform"] = platform ? Json(validUtf8(*platform)) : Json(nullptr);
  return j;
}

Contact Contact::fromJson(const Json& json) {
  requireObject(json, "contact");
  Contact c;
  c.id = readIdText(json, "id");
  c.vxId = readString(json, "vx_id");
  c.name = readString(json, "name");
  c.tags = readStringList(json, "tags");
  c.trusted = readBool(json, "trusted", false);
  c.lastConnected = readDateTime(json, "last_connected");
  c.platform = readOptionalString(json, "platform");
  return c;
}

}  // namespace vx
