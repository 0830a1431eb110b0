// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/control/link_request.h"

#include <utility>

#include "base/errors.h"

namespace vx {

// Hands out a request and keeps a copy that settles with it; answer() and cancel() empty the slot
// before settling, so a second call finds nothing to settle.
Completer<LinkRequest::Result> LinkRequest::open() {
  Completer<Result> request;
  pending_ = request;
  return request;
}

bool LinkRequest::answer(Result token) {
  auto request = std::exchange(pending_, std::nullopt);
  if (!request) return false;
  return request->complete(std::move(token));
}

void LinkRequest::cancel() {
  auto request = std::exchange(pending_, std::nullopt);
  if (request) request->fail(CancelledError());
}

}  // namespace vx
