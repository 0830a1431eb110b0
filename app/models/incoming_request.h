// SPDX-License-Identifier: GPL-3.0-or-later
// IncomingRequest: an incoming session request waiting for the user's
// decision, kept by the controller until it is answered or expires. A plain
// immutable-by-convention value; main thread (secondsLeft() reads the current
// scheduler's clock).
#pragma once

#include <cstdint>

#include "base/date_time.h"
#include "protocol/signaling/signaling_session.h"

namespace vx {

struct IncomingRequest {
  // The request as the signaling service delivered it.
  IncomingMessage message;
  // Local time of arrival.
  DateTime receivedAt;
  // At arrival the requester's device ID was in the address book.
  bool knownContact = false;

  // The message's validity minus the whole seconds elapsed since arrival,
  // never below 0.
  std::int64_t secondsLeft() const;
  std::int64_t secondsLeftAt(DateTime now) const;

  friend bool operator==(const IncomingRequest&, const IncomingRequest&) = default;
};

}  // namespace vx
