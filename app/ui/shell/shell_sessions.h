// SPDX-License-Identifier: GPL-3.0-or-later
// ShellSessions: which of the controller's sessions the shell lists and
// how it names them. Open outgoing sessions are the client sessions not
// ended or failed, in the controller's order; a session is named after the
// remote peer, or its grouped identifier when the name is empty or the peer
// is not known yet (empty when neither is known). Stateless; main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vx {

class AppController;
class SessionEngine;

class ShellSessions {
 public:
  static std::vector<std::shared_ptr<SessionEngine>> openOutgoing(const AppController& controller);
  static std::string label(const SessionEngine& engine);
};

}  // namespace vx
