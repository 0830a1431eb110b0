// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/control/screen_info.h"

#include "base/json_read.h"
#include "base/json_write.h"

namespace vx {

// Converts a screen record to and from JSON, unevenly: x and y are read when present but not
// written, and sourceId is neither read nor written, so a record sent through both directions
// comes back without them.
Json ScreenInfo::toJson() const {
  Json j = Json::object();
  j["index"] = index;
  j["name"] = validUtf8(name);
  j["width"] = width;
  j["height"] = height;
  j["primary"] = primary;
  return j;
}

ScreenInfo ScreenInfo::fromJson(const Json& json) {
  requireObject(json, "screen");
  ScreenInfo s;
  s.index = readInt(json, "index", 0);
  s.name = readString(json, "name");
  s.width = readInt(json, "width", 0);
  s.height = readInt(json, "height", 0);
  s.primary = readBool(json, "primary", false);
  s.x = readOptionalInt(json, "x");
  s.y = readOptionalInt(json, "y");
  return s;
}

}  // namespace vx
