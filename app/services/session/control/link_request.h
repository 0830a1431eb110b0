// SPDX-License-Identifier: GPL-3.0-or-later
// LinkRequest: the client's one pending request for the host's device token
// (used to link the host to the client's account). A new request replaces
// the earlier one; an answer settles the pending request at most once and
// is ignored when there is none or it has already settled (a late or
// repeated answer). Main thread only.
#pragma once

#include <optional>
#include <string>

#include "base/completer.h"

namespace vx {

class LinkRequest {
 public:
  using Result = std::optional<std::string>;

  // A new pending request, replacing any earlier one.
  Completer<Result> open();
  // Takes the pending request (clearing it) and settles it with `token`;
  // false when there was none or it had already settled.
  bool answer(Result token);
  // Fails a pending request with CancelledError (the session is going away).
  void cancel();

  bool pending() const { return pending_ && !pending_->isCompleted(); }

 private:
  std::optional<Completer<Result>> pending_;
};

}  // namespace vx
