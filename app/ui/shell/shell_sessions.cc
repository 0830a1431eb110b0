// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_sessions.h"

#include "app/state/app_controller.h"
#include "protocol/vx_ids.h"

namespace vx {

// Computes its answers from the engines' current state on each call and stores nothing. The
// returned list shares ownership of the engines, so they stay valid while the caller holds it.
std::vector<std::shared_ptr<SessionEngine>> ShellSessions::openOutgoing(const AppController& controller) {
  std::vector<std::shared_ptr<SessionEngine>> out;
  for (const auto& e : controller.sessions().clientSessions()) {
    if (e->phase() != SessionPhase::ended && e->phase() != SessionPhase::failed) out.push_back(e);
  }
  return out;
}

std::string ShellSessions::label(const SessionEngine& engine) {
  const auto& peer = engine.remotePeer();
  // Without a peer there is no ID to fall back on, so the label is empty.
  if (!peer) return "";
  if (!peer->name.empty()) return peer->name;
  return peer->vxId.empty() ? std::string() : VxIds::format(peer->vxId);
}

}  // namespace vx
