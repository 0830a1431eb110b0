// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/session_outcome_watch.h"

#include "app/services/session/session_engine.h"

namespace vx {

void SessionOutcomeWatch::start(const std::shared_ptr<SessionEngine>& engine, OnOutcome onOutcome,
                                bool acceptedCounts) {
  auto watch = std::make_shared<SessionOutcomeWatch>();
  watch->onOutcome_ = std::move(onOutcome);
  watch->acceptedCounts_ = acceptedCounts;
  std::weak_ptr<SessionEngine> weakEngine = engine;
  // The observation owns the watch; cancelling it (once decided) frees both.
  watch->observation_ = engine->observe([watch, weakEngine] {
    if (auto e = weakEngine.lock()) watch->check(e);
  });
  watch->check(engine);
}

void SessionOutcomeWatch::check(const std::shared_ptr<SessionEngine>& engine) {
  if (decided_) return;
  SessionPhase phase = engine->phase();
  std::optional<Outcome> outcome;
  if (phase == SessionPhase::connected) outcome = Outcome::connected;
  if (acceptedCounts_ && (phase == SessionPhase::connecting || phase == SessionPhase::reconnecting))
    outcome = Outcome::connected;
  if (isFinal(phase)) outcome = Outcome::finished;
  if (!outcome) return;
  decided_ = true;
  auto onOutcome = std::move(onOutcome_);
  // May free this watch: nothing of it is touched afterwards.
  Subscription observation = std::move(observation_);
  observation.cancel();
  if (onOutcome) onOutcome(*outcome, *engine);
}

}  // namespace vx
