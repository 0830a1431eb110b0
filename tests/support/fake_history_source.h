// SPDX-License-Identifier: GPL-3.0-or-later
// FakeHistorySource: a history for the history page's tests. The test sets
// the records; clearHistory() empties them and counts the calls; every
// change notifies the observers like the controller would. Main thread only.
#pragma once

#include <vector>

#include "app/ui/history/history_source.h"

namespace vx::test {

class FakeHistorySource : public HistorySource {
 public:
  std::vector<SessionRecord> records;
  int clearCalls = 0;

  // Replaces the records and notifies.
  void set(std::vector<SessionRecord> next);

  std::vector<SessionRecord> history() const override { return records; }
  void clearHistory() override;
  Subscription observeHistory(std::function<void()> fn) override;

 private:
  Stream<Unit> changes_;
};

}  // namespace vx::test
