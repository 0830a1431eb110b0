// SPDX-License-Identifier: GPL-3.0-or-later
// HistorySource: what the history page needs from the application: the
// finished sessions in display order, the clear operation and a change
// notification. The application controller implements it; tests use a
// fake. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "base/stream.h"
#include "protocol/account/session_record.h"

namespace vx {

class HistorySource {
 public:
  virtual ~HistorySource() = default;

  // The records in the order the page lists them.
  virtual std::vector<SessionRecord> history() const = 0;
  // Removes every record at once (no confirmation).
  virtual void clearHistory() = 0;
  // fn runs after every change of the history (and of anything else the
  // owner notifies about).
  virtual Subscription observeHistory(std::function<void()> fn) = 0;
};

}  // namespace vx
