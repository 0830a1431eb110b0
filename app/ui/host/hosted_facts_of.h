// SPDX-License-Identifier: GPL-3.0-or-later
// The facts the host views word (HostedFacts), read off a session engine:
// one reading for the banner, the mini view and the home screen's card.
// Main thread.
#pragma once

#include "app/services/session/session_engine.h"
#include "app/ui/host/host_texts.h"

namespace vx {

inline HostedFacts hostedFactsOf(const SessionEngine& e) {
  HostedFacts f{e.remotePeer(), e.phase(), e.rights(), e.elapsed()};
  if (const auto& files = e.files()) {
    // The peer's requests: an "upload" here is the peer downloading.
    for (const auto& t : files->transfers()) {
      if (t.status != TransferStatus::running || !t.remotePath.empty()) continue;
      std::string& slot = t.direction == TransferDirection::upload ? f.peerDownloading : f.peerSending;
      if (slot.empty()) slot = t.name;
    }
  }
  return f;
}

}  // namespace vx
