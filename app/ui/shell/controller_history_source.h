// SPDX-License-Identifier: GPL-3.0-or-later
// ControllerHistorySource: the history page's view of the application
// controller: its history (newest first), its clearHistory and its change
// notifications. Main thread only.
#pragma once

#include <memory>

#include "app/ui/history/history_source.h"

namespace vx {

class AppController;

class ControllerHistorySource : public HistorySource {
 public:
  explicit ControllerHistorySource(std::shared_ptr<AppController> controller);

  std::vector<SessionRecord> history() const override;
  void clearHistory() override;
  Subscription observeHistory(std::function<void()> fn) override;

 private:
  std::shared_ptr<AppController> controller_;
};

}  // namespace vx
