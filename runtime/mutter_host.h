// SPDX-License-Identifier: GPL-3.0-or-later
// MutterHost: the GNOME Wayland desktop as the host side sees it, shared by
// the capture (which opens a remote-desktop session per captured stream) and
// the input channel (which sends the viewer's input into the session whose
// stream shows the monitor being shared). One per process, made only when the
// process runs in a GNOME Wayland session. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/mutter_remote_session.h"

namespace vx::rt {

// One monitor of the compositor's layout (org.gnome.Mutter.DisplayConfig).
struct MutterMonitor {
  std::string connector;  // "Meta-0", "DP-1": what RecordMonitor takes
  std::string name;       // vendor and product, or the connector
  int x = 0;              // logical position
  int y = 0;
  int width = 0;  // pixels of the current mode
  int height = 0;
  bool primary = false;
};

// The monitors in the compositor's order of logical monitors; empty when
// DisplayConfig does not answer. The reply `state` is GetCurrentState's.
std::vector<MutterMonitor> parseMutterDisplayState(GVariant* state);

class MutterHost {
 public:
  // The process's instance: null unless the desktop is GNOME Wayland.
  static std::shared_ptr<MutterHost> forProcess();
  // On the session bus at `busAddress`.
  explicit MutterHost(std::string busAddress);

  // The monitor layout, asked of the compositor (a blocking call of at most
  // 2 s; the input channel answers its calls synchronously).
  std::vector<MutterMonitor> monitors();

  // Opens a session recording `connector` ("" = primary); see
  // MutterRemoteSession::start. The host remembers it while it lives.
  std::shared_ptr<MutterRemoteSession> open(const std::string& connector, MutterRemoteSession::Cursor cursor,
                                            MutterRemoteSession::Started done);
  // The live session whose stream shows `connector`, else the newest live
  // one; null when none runs.
  std::shared_ptr<MutterRemoteSession> inputSession(const std::string& connector);

  const std::string& busAddress() const { return busAddress_; }

 private:
  std::string busAddress_;
  GObjectPtr<GDBusConnection> bus_;
  std::vector<std::weak_ptr<MutterRemoteSession>> sessions_;
};

}  // namespace vx::rt
