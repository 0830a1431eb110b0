// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/stats/session_messages.h"

namespace vx::session_messages {

// Builds the stats message and reads the round trip back out of one a peer sent; the 0 that stands
// for an unknown round trip comes back as nothing.
Json stats(const SessionStats& s) {
  return Json{{"fps", s.fps}, {"kbps", s.kbps}, {"w", s.width}, {"h", s.height}, {"rtt", s.rttMs}};
}

std::optional<int> roundTripOf(const Json& message) {
  constexpr double kLongest = 60'000;
  if (!message.is_object()) return std::nullopt;
  auto it = message.find("rtt");
  if (it == message.end() || !it->is_number()) return std::nullopt;
  const double ms = it->get<double>();
  // Tested as a double, before the cast, because casting NaN or a number too large for int is
  // undefined. The negated form also rejects NaN. Fractions are cut: 1.9 gives 1, while 0.5 is
  // refused.
  if (!(ms >= 1 && ms <= kLongest)) return std::nullopt;
  return static_cast<int>(ms);
}

}  // namespace vx::session_messages
