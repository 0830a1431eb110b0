// SPDX-License-Identifier: GPL-3.0-or-later
// SessionOutcomeWatch: follows one session engine to its first outcome,
// connected or finished (ended or failed), runs a callback once with it and
// lets go of the engine. The watch keeps itself alive through its
// observation of the engine until then; an engine that goes away without an
// outcome takes the watch with it. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/stream.h"

namespace vx {

class SessionEngine;

class SessionOutcomeWatch {
 public:
  enum class Outcome { connected, finished };
  using OnOutcome = std::function<void(Outcome, const SessionEngine&)>;

  // Checks at once too: an engine already connected or finished decides now.
  // With `acceptedCounts`, the host's accepting answer (phase connecting or
  // later) already counts as connected.
  static void start(const std::shared_ptr<SessionEngine>& engine, OnOutcome onOutcome, bool acceptedCounts = false);

 private:
  void check(const std::shared_ptr<SessionEngine>& engine);

  OnOutcome onOutcome_;
  Subscription observation_;
  bool decided_ = false;
  bool acceptedCounts_ = false;
};

}  // namespace vx
