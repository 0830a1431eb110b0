// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/session_state.h"

#include <algorithm>

namespace vx {
namespace {

bool contains(const std::vector<SessionRight>& rights, SessionRight right) {
  return std::find(rights.begin(), rights.end(), right) != rights.end();
}

}  // namespace

bool SessionState::hasRight(SessionRight right) const { return contains(rights, right); }

std::vector<SessionRight> withinRequest(const std::vector<SessionRight>& requested,
                                        const std::vector<SessionRight>& granted) {
  std::vector<SessionRight> out;
  for (SessionRight r : granted) {
    // The second test drops repeats: requested {A, B} with granted {B, C, B} gives {B}.
    if (contains(requested, r) && !contains(out, r)) out.push_back(r);
  }
  return out;
}

}  // namespace vx
