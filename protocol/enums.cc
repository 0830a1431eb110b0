// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/enums.h"

namespace vx {

// Turns right and transport names into enum values and back, on top of the header's name tables.
// The list functions go one element at a time and keep order and duplicates.
std::optional<SessionRight> sessionRightFromName(std::string_view name) { return enumFromName<SessionRight>(name); }

Transport transportFromName(std::string_view name) {
  return enumFromName<Transport>(name).value_or(Transport::unknown);
}

std::vector<SessionRight> rightsFromNames(const std::vector<std::string>& names) {
  std::vector<SessionRight> out;
  out.reserve(names.size());
  for (const std::string& n : names) {
    // An unknown name is skipped without an error, so the result can be shorter than the input.
    if (auto r = sessionRightFromName(n)) out.push_back(*r);
  }
  return out;
}

std::vector<std::string> rightNames(const std::vector<SessionRight>& rights) {
  std::vector<std::string> out;
  out.reserve(rights.size());
  for (SessionRight r : rights) out.emplace_back(toName(r));
  return out;
}

std::string joinRightNames(const std::vector<SessionRight>& rights) {
  std::string out;
  for (SessionRight r : rights) {
    // The comma goes in front of each name after the first: control and audio give
    // "control,audio", and an empty list gives "".
    if (!out.empty()) out += ',';
    out += toName(r);
  }
  return out;
}

}  // namespace vx
