// SPDX-License-Identifier: GPL-3.0-or-later
// The facts the host views word (HostedFacts), read off a session engine:
// one reading for the banner, the mini view and the home screen's card.
// Main thread.
#pragma once

#include "app/services/session/session_engine.h"
#include "app/ui/host/host_texts.h"

namespace vx {

inline HostedFacts hostedFactsOf(const SessionEngine& e) {
  return {e.remotePeer(), e.phase(), e.rights(), e.elapsed()};
}

}  // namespace vx
