// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_history_source.h"

namespace vx::test {

// Changes the records first and emits afterwards, so an observer that calls history() sees the new
// list. The signal itself carries no records.
void FakeHistorySource::set(std::vector<SessionRecord> next) {
  records = std::move(next);
  changes_.emit(Unit{});
}

void FakeHistorySource::clearHistory() {
  ++clearCalls;
  records.clear();
  changes_.emit(Unit{});
}

Subscription FakeHistorySource::observeHistory(std::function<void()> fn) {
  return changes_.listen([f = std::move(fn)](const Unit&) { f(); });
}

}  // namespace vx::test
