// SPDX-License-Identifier: GPL-3.0-or-later
// SessionDirectory: every session of this device and the history of those
// that ended. Makes the session engines (hosted and outgoing), starts
// outgoing sessions, follows each engine through its phases, archives a
// session once it has ended (the connection log, the history, the contact's
// last connection, the account service's report, the screen lock after a
// controlled hosted session) and keeps the history.
//
// A part of the application controller: it reaches the shared services
// through ControllerCore, reads the device's identity and the account, and
// tells the controller through `onHostedChanged` when a hosted session
// changed (the incoming policy resizes the window). Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/session/session_engine.h"
#include "app/state/account_book.h"
#include "app/state/controller_core.h"
#include "app/state/device_identity.h"
#include "app/state/unfinished_downloads.h"
#include "base/task.h"
#include "protocol/account/session_record.h"

namespace vx {

class SessionDirectory {
 public:
  static constexpr std::size_t kStoredHistoryLimit = 500;

  SessionDirectory(ControllerCore& core, const DeviceIdentity& identity, AccountBook& account,
                   std::function<void()> onHostedChanged);
  SessionDirectory(const SessionDirectory&) = delete;
  SessionDirectory& operator=(const SessionDirectory&) = delete;

  const std::vector<std::shared_ptr<SessionEngine>>& hostSessions() const { return hostSessions_; }
  const std::vector<std::shared_ptr<SessionEngine>>& clientSessions() const { return clientSessions_; }
  // Hosted sessions connected, connecting or reconnecting.
  std::vector<std::shared_ptr<SessionEngine>> liveHostSessions() const;
  const std::vector<SessionRecord>& history() const { return history_; }
  // The request ids of the sessions already archived.
  const std::set<std::string>& archived() const { return archived_; }

  // Start-up: the stored history.
  Task<void> load();

  // Starts an outgoing session to `id` with the given proof and rights (by
  // default control, files, clipboard and audio) and follows it.
  // What connectTo requests when no rights are given.
  static std::vector<SessionRight> defaultRights();
  Task<std::shared_ptr<SessionEngine>> connectTo(std::string id, std::string secret, std::string authKind = "session",
                                                 std::optional<std::vector<SessionRight>> rights = std::nullopt);
  // The running outgoing session to `id`, if any.
  std::shared_ptr<SessionEngine> sessionTo(const std::string& id) const;
  void removeSession(const std::shared_ptr<SessionEngine>& engine);
  Task<void> clearHistory();
  // Adds the account service's records the history does not hold yet,
  // newest first, and stores the history.
  Task<void> mergeHistory(std::vector<SessionRecord> records);

  // A host-side engine for one request (accepted, or only answered).
  std::shared_ptr<SessionEngine> makeHostEngine();
  // Adds an accepted session and follows it.
  void addHosted(const std::shared_ptr<SessionEngine>& engine);
  // Takes the hosted sessions with `vxId` out of the list and ends them:
  // a device has one hosted session, its new request replaces the old one.
  void replaceHostedWith(const std::string& vxId);

  void dispose();

 private:
  SessionEngine::Params engineParams(SessionRole role) const;
  void follow(const std::shared_ptr<SessionEngine>& engine);
  void onSessionChanged(const std::shared_ptr<SessionEngine>& engine);
  Task<void> archive(std::shared_ptr<SessionEngine> engine);
  Task<void> endReplaced(std::shared_ptr<SessionEngine> engine);
  Task<void> storeHistory();

  ControllerCore& core_;
  const DeviceIdentity& identity_;
  AccountBook& account_;
  std::function<void()> onHostedChanged_;
  std::vector<std::shared_ptr<SessionEngine>> hostSessions_;
  std::vector<std::shared_ptr<SessionEngine>> clientSessions_;
  std::vector<SessionRecord> history_;
  std::set<std::string> archived_;
  // One observation per engine this directory follows.
  std::map<const SessionEngine*, Subscription> sessionSubs_;
  // Downloads a session to a peer left unfinished, asked for again by the
  // next session to it; the engines already asked.
  UnfinishedDownloads unfinished_;
  std::set<const SessionEngine*> resumedInto_;
};

}  // namespace vx
