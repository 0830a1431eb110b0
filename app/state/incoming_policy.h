// SPDX-License-Identifier: GPL-3.0-or-later
// IncomingPolicy: who may connect to this device. Decides every incoming
// request (disabled, blocked, locked out after failed proofs, malformed,
// busy, password, permanent password, trusted contact or account device),
// puts the others before the user until they expire, accepts and declines,
// renews the session password after each accepted session, and keeps the
// window's behaviour while hosting (raised for a request, compact while a
// session runs).
//
// A part of the application controller: it reaches the shared services
// through ControllerCore, asks the account whether a request is vouched
// for, and keeps its accepted sessions in the session directory. Main
// thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/incoming_request.h"
#include "app/services/session/session_engine.h"
#include "app/state/account_book.h"
#include "app/state/controller_core.h"
#include "app/state/proof_failures.h"
#include "app/state/session_directory.h"
#include "base/task.h"
#include "base/timer.h"

namespace vx {

class IncomingPolicy {
 public:
  static constexpr std::size_t kMaxHostedSessions = 3;
  static constexpr Duration kSweepPeriod = std::chrono::seconds(1);
  static constexpr Duration kKeepOnTop = std::chrono::seconds(2);

  IncomingPolicy(ControllerCore& core, const AccountBook& account, SessionDirectory& sessions);
  IncomingPolicy(const IncomingPolicy&) = delete;
  IncomingPolicy& operator=(const IncomingPolicy&) = delete;

  // The requests waiting for the user, oldest first.
  const std::vector<IncomingRequest>& requests() const { return requests_; }
  const std::string& sessionPassword() const { return sessionPassword_; }
  // Failed proofs counted over all requesters and still remembered.
  std::int64_t failedAttempts() const { return failures_.globalCount(DateTime::now()); }
  // The end of the lock-out that refuses everybody but vouched trusted requests.
  const std::optional<DateTime>& lockedUntil() const { return failures_.globalLockedUntil(); }
  // The latest lock-out still running, for the notice that tells the user
  // who failed and how long requests are refused.
  struct LockNotice {
    std::string requesterId;
    std::string requesterName;  // as the requester gave it; may be empty
    bool everybody = false;     // the global lock-out, else that requester only
    DateTime until;
    std::int64_t failures = 0;
  };
  std::optional<LockNotice> lockNotice() const;
  const HostWindowMode& hostWindow() const { return *core_.hostWindow; }
  bool hostWindowExpanded() const { return hostWindowExpanded_; }
  // A hosted session that may control this device is connected or connecting.
  bool hasController() const;
  // The rights an observer keeps while another session controls: audio only.
  static std::vector<SessionRight> observerRights(const std::vector<SessionRight>& rights);

  // Start-up: the stored count of failed proofs and a new session password.
  Task<void> load();
  // Starts the expiry sweep of waiting requests.
  void start();

  Task<void> handleIncoming(IncomingMessage message);
  Task<std::shared_ptr<SessionEngine>> acceptIncoming(IncomingMessage message, std::vector<SessionRight> rights);
  Task<void> refuseIncoming(IncomingRequest request);
  Task<void> renewSessionPassword();
  Task<void> expandHostWindow();
  // Enters or leaves the compact host window as the sessions and requests
  // ask for.
  Task<void> syncHostWindow();

  void dispose();

 private:
  // Answers a request through a throwaway engine and logs the refusal.
  void refuseWith(const IncomingMessage& message, const std::string& reason, const std::string& logDetail,
                  std::int64_t retryAfter = 0);
  void sweep();
  void removeRequest(const std::string& requestId);
  Task<void> bringWindowForward();
  Task<void> acceptFromNotification(IncomingMessage message, std::vector<SessionRight> rights);
  void newSessionPassword();

  ControllerCore& core_;
  const AccountBook& account_;
  SessionDirectory& sessions_;
  std::vector<IncomingRequest> requests_;
  std::string sessionPassword_;
  ProofFailures failures_;
  std::string lockedName_;  // the name the latest locked-out requester gave
  bool hostWindowExpanded_ = false;
  Timer sweepTimer_;
  Timer keepOnTopTimer_;
  Subscription notificationReplies_;
};

}  // namespace vx
