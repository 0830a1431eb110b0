// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/incoming_request.h"

namespace vx {

std::int64_t IncomingRequest::secondsLeft() const { return secondsLeftAt(DateTime::now()); }

std::int64_t IncomingRequest::secondsLeftAt(DateTime now) const {
  // A clock set back before the arrival counts as no time elapsed, so a
  // request never gains validity beyond what it was given.
  const std::int64_t elapsed = now.micros() > receivedAt.micros() ? (now.micros() - receivedAt.micros()) / 1000000 : 0;
  // Compared before subtracting: expires_in comes from the network and may
  // be any 64-bit value.
  return message.expiresIn > elapsed ? message.expiresIn - elapsed : 0;
}

}  // namespace vx
