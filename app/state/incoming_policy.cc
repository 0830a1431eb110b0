// SPDX-License-Identifier: GPL-3.0-or-later
// IncomingPolicy: the access policy for incoming requests, accepting and
// declining, the expiry sweep, the session password, and the window's
// behaviour while this device is hosting.
#include "app/state/incoming_policy.h"

#include <algorithm>

#include "app/models/session_passwords.h"
#include "base/log.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace {

// A session still connecting counts as live, so it takes up a place and can hold control before it
// is established.
bool connectedOrConnecting(const SessionEngine& e) {
  return e.phase() == SessionPhase::connected || e.phase() == SessionPhase::connecting;
}

}  // namespace

IncomingPolicy::IncomingPolicy(ControllerCore& core, const AccountBook& account, SessionDirectory& sessions)
    : core_(core), account_(account), sessions_(sessions) {}

// Only the combined failure count is read back from the store, so a restart does not clear it.
// Each start also makes a new session password.
Task<void> IncomingPolicy::load() {
  auto hold = core_.retain();
  failures_.restoreGlobal(co_await core_.store->failedAttempts(), DateTime::now());
  newSessionPassword();
}

void IncomingPolicy::start() {
  std::weak_ptr<void> owner = core_.retain();
  // The notification's Accept grants what was asked but recording, as a
  // request answered without looking at the dialog's boxes; Decline refuses.
  notificationReplies_ = core_.notifyChannel->replies().listen([this, owner](const NotifyChannel::Reply& reply) {
    auto held = owner.lock();
    if (!held || core_.disposed) return;
    auto it = std::find_if(requests_.begin(), requests_.end(),
                           [&](const IncomingRequest& r) { return r.message.req == reply.requestId; });
    if (it == requests_.end()) return;
    IncomingRequest request = *it;
    if (reply.answer == NotifyChannel::Answer::decline) {
      spawn(refuseIncoming(std::move(request)), "notification decline failed: ");
      return;
    }
    std::vector<SessionRight> rights;
    for (auto r : request.message.rights)
      if (r != SessionRight::record) rights.push_back(r);
    spawn(acceptFromNotification(request.message, std::move(rights)), "notification accept failed: ");
  });
  sweepTimer_ = Timer::periodic(kSweepPeriod, [this, owner] {
    if (auto held = owner.lock()) sweep();
  });
}

Task<void> IncomingPolicy::acceptFromNotification(IncomingMessage message, std::vector<SessionRight> rights) {
  auto hold = core_.retain();
  co_await acceptIncoming(std::move(message), std::move(rights));
}

void IncomingPolicy::dispose() {
  notificationReplies_.cancel();
  sweepTimer_.cancel();
  keepOnTopTimer_.cancel();
}

void IncomingPolicy::refuseWith(const IncomingMessage& message, const std::string& reason, const std::string& logDetail,
                                std::int64_t retryAfter) {
  auto engine = sessions_.makeHostEngine();
  engine->refuse(message, reason, retryAfter);
  engine->dispose();
  core_.logConnection(log_event::refused, message.from.vxId, logDetail);
}

Task<void> IncomingPolicy::handleIncoming(IncomingMessage message) {
  auto hold = core_.retain();
  if (core_.disposed) co_return;
  const std::string requester = message.from.vxId;
  auto& s = core_.settings;

  if (!s.acceptsIncoming) {
    refuseWith(message, "incoming_disabled", "incoming_disabled");
    co_return;
  }
  bool blocked =
      std::find(s.blockList.begin(), s.blockList.end(), requester) != s.blockList.end() ||
      (!s.allowList.empty() && std::find(s.allowList.begin(), s.allowList.end(), requester) == s.allowList.end());
  if (blocked) {
    refuseWith(message, "blocked", "blocked");
    co_return;
  }
  // A device's own failures lock it out; failures of several devices
  // together lock out all but the account's vouched devices, which prove
  // nothing by password and are never locked out. The refusal says so, with
  // the time left: told "wrong password", the supporter would type the right
  // one again and again in vain. The proof is not looked at, so this tells a
  // guesser nothing about the password.
  const DateTime now = DateTime::now();
  const ProofFailures::Lock lock = failures_.lockFor(requester, now);
  if (lock != ProofFailures::Lock::none && !account_.vouchesFor(message)) {
    refuseWith(message, "locked_out", "locked_after_failures", failures_.secondsLeft(lock, requester, now));
    co_return;
  }
  if (!SessionEngine::isWellFormedRequest(message)) {
    // A client that cannot be keyed (nonce or public key of the wrong size)
    // is refused before anything is spent on it.
    refuseWith(message, "bad_request", "bad_request");
    co_return;
  }
  auto busy = std::count_if(sessions_.hostSessions().begin(), sessions_.hostSessions().end(),
                            [](const auto& e) { return connectedOrConnecting(*e); });
  if (static_cast<std::size_t>(busy) >= kMaxHostedSessions) {
    refuseWith(message, "busy", "busy");
    co_return;
  }

  auto engine = sessions_.makeHostEngine();
  auto digest = co_await core_.store->loadPermanentPasswordHash();
  ProofResult proof = co_await engine->verifyIncoming(message, digest, sessionPassword_);
  if (core_.disposed) {
    engine->dispose();
    co_return;
  }
  if (proof == ProofResult::invalid) {
    failures_.recordFailure(requester, DateTime::now());
    if (auto notice = failures_.latestLock(DateTime::now()); notice && notice->requester == requester) {
      lockedName_ = message.from.name;
      log(LogLevel::kWarning, "incoming requests locked out after failed passwords, last from " + requester);
    }
    co_await core_.store->setFailedAttempts(failures_.globalCount(DateTime::now()));
    engine->refuse(message, "bad_password");
    engine->dispose();
    core_.logConnection(log_event::refused, requester, "bad_password");
    core_.telemetry->count("incoming_bad_password");
    core_.notify();
    co_return;
  }

  engine->dispose();
  bool withoutAsking = proof == ProofResult::permanent ||
                       (proof == ProofResult::session && s.autoAcceptSessionPassword) ||
                       (proof == ProofResult::trusted && account_.trustsWithoutAsking(message));
  // A password proof clears the counts. A trusted request that is honoured
  // clears its own device's only: it proves nothing about the guesses of
  // others. One merely put before the user proves nothing at all, and
  // clearing on it would let a guesser reset the count between guesses.
  if (proof != ProofResult::trusted) {
    failures_.recordSuccess(requester);
    co_await core_.store->setFailedAttempts(0);
  } else if (withoutAsking) {
    failures_.forgetDevice(requester);
  }
  if (core_.disposed) co_return;
  bool knownContact = std::any_of(account_.contacts().begin(), account_.contacts().end(),
                                  [&](const Contact& c) { return c.vxId == requester; });

  if (withoutAsking) {
    core_.logConnection(log_event::autoAccepted, requester, message.auth.kind);
    std::vector<SessionRight> rights;
    for (auto r : message.rights) {
      if (r != SessionRight::record) rights.push_back(r);
    }
    co_await acceptIncoming(message, std::move(rights));
    co_return;
  }

  requests_.push_back(IncomingRequest{message, DateTime::now(), knownContact});
  core_.logConnection(log_event::request, requester, message.from.name);
  co_await bringWindowForward();
  if (core_.disposed) co_return;
  if (core_.lifecycleState != AppLifecycleState::resumed) {
    std::string id = VxIds::format(requester);
    spawn(core_.notifyChannel->showIncoming(message.req, message.from.name.empty() ? id : message.from.name, id),
          "incoming notification failed: ");
  }
  core_.notify();
}

std::optional<IncomingPolicy::LockNotice> IncomingPolicy::lockNotice() const {
  auto notice = failures_.latestLock(DateTime::now());
  if (!notice) return std::nullopt;
  return LockNotice{notice->requester, lockedName_, notice->kind == ProofFailures::Lock::global, notice->until,
                    notice->failures};
}

void IncomingPolicy::removeRequest(const std::string& requestId) {
  bool had = !requests_.empty();
  std::erase_if(requests_, [&](const IncomingRequest& r) { return r.message.req == requestId; });
  if ((had && requests_.empty()) || core_.notifyChannel->shownRequest() == requestId)
    spawn(core_.notifyChannel->cancelIncoming(), "notification withdrawal failed: ");
}

// Used for automatic acceptance and for a request that was waiting in the list, which it leaves
// first. Throws when the request cannot be keyed; if the controller is disposed while the engine
// starts, the engine is returned without the steps that follow.
Task<std::shared_ptr<SessionEngine>> IncomingPolicy::acceptIncoming(IncomingMessage message,
                                                                    std::vector<SessionRight> rights) {
  auto hold = core_.retain();
  removeRequest(message.req);
  // Checked before anything changes: a request that cannot be keyed would
  // otherwise leave an idle engine in the list and end the session it replaces.
  if (!SessionEngine::isWellFormedRequest(message)) {
    refuseWith(message, "bad_request", "bad_request");
    spawn(syncHostWindow(), "host window failed: ");
    core_.notify();
    throw ErrorMessage("bad_request", "the request cannot be keyed");
  }

  // A device has one hosted session: its new request replaces the old one.
  sessions_.replaceHostedWith(message.from.vxId);

  // Asked after the device's old session has been replaced and before the new engine is listed, so
  // the answer concerns other devices. While one of them has control, the newcomer may only
  // listen.
  if (hasController()) rights = observerRights(rights);

  auto engine = sessions_.makeHostEngine();
  // Listed before the wait, so the session can already be seen and counted while it starts.
  sessions_.addHosted(engine);
  core_.notify();

  co_await engine->startAsHost(message, rights);
  if (core_.disposed) co_return engine;

  // A new password after each hosted session: the one that may have admitted this device does not
  // admit the next.
  newSessionPassword();
  core_.logConnection(log_event::accepted, message.from.vxId, joinRightNames(rights));
  core_.telemetry->count("session_hosted");
  spawn(syncHostWindow(), "host window failed: ");
  core_.notify();
  co_return engine;
}

// Leaves the list before the window is synchronised, so declining the last request can bring the
// compact window back.
Task<void> IncomingPolicy::refuseIncoming(IncomingRequest request) {
  auto hold = core_.retain();
  removeRequest(request.message.req);
  auto engine = sessions_.makeHostEngine();
  engine->refuse(request.message, "declined");
  engine->dispose();
  spawn(syncHostWindow(), "host window failed: ");
  core_.logConnection(log_event::declined, request.message.from.vxId, "");
  core_.notify();
  co_return;
}

void IncomingPolicy::sweep() {
  if (core_.disposed || requests_.empty()) return;
  std::vector<IncomingRequest> expired;
  for (const auto& r : requests_) {
    if (r.secondsLeft() < 1) expired.push_back(r);
  }
  if (expired.empty()) {
    core_.notify();  // the dialogs' countdowns
    return;
  }
  for (const auto& r : expired) {
    auto engine = sessions_.makeHostEngine();
    engine->refuse(r.message, "timeout");
    engine->dispose();
    std::erase_if(requests_, [&](const IncomingRequest& x) { return x.message.req == r.message.req; });
    core_.logConnection(log_event::expired, r.message.from.vxId, "");
  }
  const std::string& shown = core_.notifyChannel->shownRequest();
  const bool shownExpired =
      std::any_of(expired.begin(), expired.end(), [&](const IncomingRequest& r) { return r.message.req == shown; });
  if (requests_.empty() || shownExpired)
    spawn(core_.notifyChannel->cancelIncoming(), "notification withdrawal failed: ");
  spawn(syncHostWindow(), "host window failed: ");
  core_.notify();
}

// The new password applies at once; the export to the store follows without being waited for.
void IncomingPolicy::newSessionPassword() {
  sessionPassword_ = SessionPasswords::generate();
  spawn(core_.store->exportSessionPassword(sessionPassword_), "session password export failed: ");
}

Task<void> IncomingPolicy::renewSessionPassword() {
  auto hold = core_.retain();
  newSessionPassword();
  core_.notify();
  co_return;
}

// Needs both a live session and the control right, so an ended session that had control does not
// count.
bool IncomingPolicy::hasController() const {
  return std::any_of(sessions_.hostSessions().begin(), sessions_.hostSessions().end(),
                     [](const auto& e) { return connectedOrConnecting(*e) && e->hasRight(SessionRight::control); });
}

// Keeps audio alone: control, audio and record become audio, and a request without audio ends with
// no rights.
std::vector<SessionRight> IncomingPolicy::observerRights(const std::vector<SessionRight>& rights) {
  std::vector<SessionRight> out;
  for (auto r : rights) {
    if (r == SessionRight::audio) out.push_back(r);
  }
  return out;
}

// Waits for the compact mode to be left before raising the window. Without a window manager
// nothing more is done, and the request stays in the list.
Task<void> IncomingPolicy::bringWindowForward() {
  auto hold = core_.retain();
  co_await syncHostWindow();
  if (core_.disposed) co_return;
  auto window = core_.facilities.windowManager;
  if (!window) co_return;
  try {
    window->show(true);
    window->focus();
    window->setAlwaysOnTop(true);
  } catch (const std::exception&) {
    // A window that cannot be raised still gets the request dialog.
  }
  std::weak_ptr<void> owner = hold;
  keepOnTopTimer_ = Timer::once(kKeepOnTop, [this, owner, window] {
    auto held = owner.lock();
    // When the compact mode is active by the time the timer fires, the always-on-top state is left
    // as it is.
    if (!held || core_.disposed || core_.hostWindow->active()) return;
    try {
      window->setAlwaysOnTop(false);
    } catch (const std::exception&) {
    }
  });
}

// Works out the wanted mode from the current state, so it can be called after any change and does
// nothing when the mode already fits. With one live session the window is compact; a pending
// request makes it full, and answering that request makes it compact again.
Task<void> IncomingPolicy::syncHostWindow() {
  auto hold = core_.retain();
  if (core_.disposed) co_return;
  bool live = !sessions_.liveHostSessions().empty();
  // The user's choice to expand lasts until the last live session has ended; the next one starts
  // compact again if the setting allows.
  if (!live) hostWindowExpanded_ = false;
  bool wanted = live && requests_.empty() && core_.settings.miniWhenHosted && !hostWindowExpanded_ &&
                sessions_.clientSessions().empty();
  if (wanted == core_.hostWindow->active()) co_return;
  if (wanted) {
    co_await core_.hostWindow->enter();
  } else {
    co_await core_.hostWindow->exit();
  }
  if (core_.disposed) co_return;
  core_.notify();
}

Task<void> IncomingPolicy::expandHostWindow() {
  auto hold = core_.retain();
  // Set before the wait, so a synchronisation that runs meanwhile does not shrink the window
  // again.
  hostWindowExpanded_ = true;
  co_await core_.hostWindow->exit();
  core_.notify();
}

}  // namespace vx
