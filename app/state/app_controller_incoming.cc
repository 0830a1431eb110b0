// AppController, continued: the access policy for incoming requests,
// accepting and declining, the expiry sweep, the session password, and the
// window's behaviour while this device is hosting.
#include <algorithm>

#include "base/log.h"
#include "app/models/session_passwords.h"
#include "protocol/vx_ids.h"
#include "app/state/app_controller.h"

namespace vx {

namespace {

// Takes requests from other devices to use this one and hosts the sessions that follow.
// handleIncoming puts a request through the policy gates, then has an engine check its proof, and
// either hands it to acceptIncoming at once or queues it in incoming_ for the user.
// acceptIncoming, refuseIncoming and sweepIncoming take requests out of that queue again.
// incoming_ and hostSessions_ together decide in syncHostWindow which form the window takes, so
// the request paths call it after changing them. self keeps the controller alive across waits, but
// disposed_ can turn true during one and has to be read again.
bool connectedOrConnecting(const SessionEngine& e) {
  return e.phase() == SessionPhase::connected || e.phase() == SessionPhase::connecting;
}

// Counts a reconnecting session as live too, so a short drop of the connection does not switch the
// window out of its hosting form and back.
bool hostingLive(const std::vector<std::shared_ptr<SessionEngine>>& hosts) {
  return std::any_of(hosts.begin(), hosts.end(), [](const auto& e) {
    auto p = e->phase();
    return p == SessionPhase::connected || p == SessionPhase::connecting || p == SessionPhase::reconnecting;
  });
}

}  // namespace

std::shared_ptr<SessionEngine> AppController::makeHostEngine() {
  // The engine's callbacks hold the controller weakly. The controller owns its engines through
  // hostSessions_, so a strong pointer here would form a cycle and neither would be freed.
  std::weak_ptr<AppController> weak = shared_from_this();
  SessionEngine::Params p;
  p.crypto = crypto_;
  p.injector = input_;
  p.localId = vxId_;
  p.keyPair = deviceKeys_.value_or(DeviceKeyPair{});
  p.localName = localPeerName();
  p.localPlatform = platform_.empty() ? "linux" : platform_;
  p.role = SessionRole::host;
  p.signaling = signaling_;
  p.webrtc = facilities_.webrtc;
  p.clipboard = facilities_.clipboard;
  p.audioEnabled = true;
  p.fileDirectories = facilities_.fileDirectories;
  // A controlling peer may link this device into its account only while the
  // device is in no account and the user opted in to account trust. It gets
  // a one-time code the service issues for this session, never the device's
  // permanent token (which would let it register as this device).
  p.deviceTokenForLink = [weak](std::string requestId) -> Task<std::optional<std::string>> {
    auto c = weak.lock();
    if (!c || c->linked_ || c->isLoggedIn() || !c->settings_.trustAccountDevices) co_return std::nullopt;
    auto signaling = c->signaling_;
    co_return co_await signaling->requestLinkCode(std::move(requestId));
  };
  // Once a peer has linked this device, the service is sent a fresh registration.
  // reregistrationMessage leaves the device token out and carries the current name, versions and
  // settings.
  p.onLinkedByPeer = [weak] {
    auto c = weak.lock();
    if (!c || c->disposed_) return;
    spawn(c->signaling_->updateRegistration(c->reregistrationMessage()), "registration update failed: ");
  };
  return SessionEngine::create(std::move(p));
}

// The time is taken here, before the write is started in the background, so an entry carries the
// moment of the event however long the store takes. A failed write is only logged and does not
// disturb the caller.
void AppController::logConnection(std::string_view event, std::string remote, std::string detail) {
  ConnectionLogEntry entry{DateTime::now(), std::string(event), std::move(remote), std::move(detail)};
  spawn(store_->appendConnectionLog(std::move(entry)), "connection log write failed: ");
}

// Refuses through an engine made only for this answer and never added to hostSessions_. reason
// goes to the requester and logDetail to the local log; the two differ for a lockout, where the
// requester is told "bad_password" and the log says "locked_after_failures".
void AppController::refuseWith(const IncomingMessage& message, const std::string& reason,
                               const std::string& logDetail) {
  auto engine = makeHostEngine();
  engine->refuse(message, reason);
  engine->dispose();
  logConnection(log_event::refused, message.from.vxId, logDetail);
}

bool AppController::accountVouches(const IncomingMessage& message) const {
  if (message.auth.kind != "trusted" || !settings_.trustAccountDevices) return false;
  // When signed in, the local device list alone decides and message.vouched is ignored; a device
  // that is listed with false is not trusted. When only linked, there is no such decision here and
  // the vouched flag in the message counts instead.
  if (isLoggedIn()) {
    auto it = trustedDevices_.find(message.from.vxId);
    return it != trustedDevices_.end() && it->second;
  }
  return linked_ && message.vouched;
}

// A contact marked as trusted is enough by itself, whatever the account trust setting says.
// Callers must already have a trusted proof for the request, because the contact check looks at
// nothing but the ID.
bool AppController::trustedStartsWithoutAsking(const IncomingMessage& message) const {
  for (const auto& c : contacts_) {
    if (c.vxId == message.from.vxId && c.trusted) return true;
  }
  return accountVouches(message);
}

Task<void> AppController::handleIncoming(IncomingMessage message) {
  auto self = shared_from_this();
  if (disposed_) co_return;
  const std::string requester = message.from.vxId;
  auto& s = settings_;

  if (!s.acceptsIncoming) {
    refuseWith(message, "incoming_disabled", "incoming_disabled");
    co_return;
  }
  // The block list wins over the allow list, and an empty allow list admits everyone. With A
  // blocked and A and B allowed, A is refused, B passes and C is refused for not being listed.
  bool blocked = std::find(s.blockList.begin(), s.blockList.end(), requester) != s.blockList.end() ||
                 (!s.allowList.empty() &&
                  std::find(s.allowList.begin(), s.allowList.end(), requester) == s.allowList.end());
  if (blocked) {
    refuseWith(message, "blocked", "blocked");
    co_return;
  }
  // A device's own failures lock it out; everybody's together lock out all
  // but the account's vouched devices, which prove nothing by password.
  const ProofFailures::Lock lock = failures_.lockFor(requester, DateTime::now());
  if (lock == ProofFailures::Lock::device || (lock == ProofFailures::Lock::global && !accountVouches(message))) {
    refuseWith(message, "bad_password", "locked_after_failures");
    co_return;
  }
  if (!SessionEngine::isWellFormedRequest(message)) {
    // A client that cannot be keyed (nonce or public key of the wrong size)
    // is refused before anything is spent on it.
    refuseWith(message, "bad_request", "bad_request");
    co_return;
  }
  // Ended sessions may still be in the list, so only those connected or connecting take up a
  // place.
  auto busy = std::count_if(hostSessions_.begin(), hostSessions_.end(),
                            [](const auto& e) { return connectedOrConnecting(*e); });
  if (static_cast<std::size_t>(busy) >= kMaxHostedSessions) {
    refuseWith(message, "busy", "busy");
    co_return;
  }

  // This engine serves only to check the proof and, if it is wrong, to send the refusal.
  // acceptIncoming makes another one for the session itself.
  auto engine = makeHostEngine();
  auto digest = co_await store_->loadPermanentPasswordHash();
  ProofResult proof = co_await engine->verifyIncoming(message, digest, sessionPassword_);
  if (disposed_) {
    engine->dispose();
    co_return;
  }
  if (proof == ProofResult::invalid) {
    failures_.recordFailure(requester, DateTime::now());
    // The total is stored as well as kept in memory, and is asked for again with the current time,
    // since the count depends on when it is read.
    co_await store_->setFailedAttempts(failures_.globalCount(DateTime::now()));
    engine->refuse(message, "bad_password");
    engine->dispose();
    logConnection(log_event::refused, requester, "bad_password");
    telemetry_->count("incoming_bad_password");
    notify();
    co_return;
  }

  engine->dispose();
  // A proof can be valid and still need the user. A correct session password with
  // autoAcceptSessionPassword off goes to the dialog, while the permanent password starts the
  // session directly.
  bool withoutAsking = proof == ProofResult::permanent ||
                       (proof == ProofResult::session && s.autoAcceptSessionPassword) ||
                       (proof == ProofResult::trusted && trustedStartsWithoutAsking(message));
  // A password proof clears the counts. A trusted request that is honoured
  // clears its own device's only: it proves nothing about the guesses of
  // others. One merely put before the user proves nothing at all, and
  // clearing on it would let a guesser reset the count between guesses.
  if (proof != ProofResult::trusted) {
    failures_.recordSuccess(requester);
    co_await store_->setFailedAttempts(0);
  } else if (withoutAsking) {
    failures_.forgetDevice(requester);
  }
  if (disposed_) co_return;
  bool knownContact = std::any_of(contacts_.begin(), contacts_.end(),
                                  [&](const Contact& c) { return c.vxId == requester; });

  if (withoutAsking) {
    logConnection(log_event::autoAccepted, requester, message.auth.kind);
    std::vector<SessionRight> rights;
    for (auto r : message.rights) {
      // Recording is never granted unless someone is asked: a request for control, audio and
      // record starts with control and audio only.
      if (r != SessionRight::record) rights.push_back(r);
    }
    co_await acceptIncoming(message, std::move(rights));
    co_return;
  }

  // Queued before the window is raised, because syncHostWindow leaves the mini window only if it
  // finds incoming_ filled.
  incoming_.push_back(IncomingRequest{message, DateTime::now(), knownContact});
  logConnection(log_event::request, requester, message.from.name);
  co_await bringWindowForward();
  if (disposed_) co_return;
  // The dialog is enough while the app is in the foreground; otherwise a system notification is
  // shown too, titled with the formatted ID if the requester sent no name.
  if (lifecycleState_ != AppLifecycleState::resumed) {
    std::string id = VxIds::format(requester);
    spawn(notify_->showIncoming(message.from.name.empty() ? id : message.from.name, id),
          "incoming notification failed: ");
  }
  notify();
}

void AppController::removeIncoming(const std::string& requestId) {
  // The notification is withdrawn only when this call empties the queue. A request that was
  // accepted without asking was never queued, so had is false and nothing is cancelled.
  bool had = !incoming_.empty();
  std::erase_if(incoming_, [&](const IncomingRequest& r) { return r.message.req == requestId; });
  if (had && incoming_.empty()) spawn(notify_->cancelIncoming(), "notification withdrawal failed: ");
}

Task<std::shared_ptr<SessionEngine>> AppController::acceptIncoming(IncomingMessage message,
                                                                   std::vector<SessionRight> rights) {
  auto self = shared_from_this();
  removeIncoming(message.req);
  // Checked before anything changes: a request that cannot be keyed would
  // otherwise leave an idle engine in the list and end the session it replaces.
  if (!SessionEngine::isWellFormedRequest(message)) {
    refuseWith(message, "bad_request", "bad_request");
    spawn(syncHostWindow(), "host window failed: ");
    notify();
    throw ErrorMessage("bad_request", "the request cannot be keyed");
  }

  // A device has one hosted session: its new request replaces the old one.
  std::vector<std::shared_ptr<SessionEngine>> replaced;
  // The old session leaves the list at once, though its ending runs on in the background.
  // remotePeer() is tested first because an engine may have no peer.
  std::erase_if(hostSessions_, [&](const std::shared_ptr<SessionEngine>& e) {
    bool same = e->remotePeer() && e->remotePeer()->vxId == message.from.vxId;
    if (same) replaced.push_back(e);
    return same;
  });
  for (auto& old : replaced) {
    // The lambda captures nothing and takes both pointers as parameters, which live in the
    // coroutine's frame; the closure itself is gone after this loop pass. The subscription is
    // dropped only after end() returns, so the final phase can still reach onSessionChanged and be
    // archived.
    auto ending = [](std::shared_ptr<AppController> c, std::shared_ptr<SessionEngine> e) -> Task<void> {
      try {
        std::string reason = "ended_by_host";
        co_await e->end(std::move(reason));
      } catch (...) {
        // The old session is going away either way.
      }
      c->sessionSubs_.erase(e.get());
      e->dispose();
    };
    spawn(ending(self, old), "replaced session: ");
  }

  // Must come after the replaced session has left the list. Otherwise a device that reconnects
  // would find its own old session in control and be cut down to an observer.
  if (hasController()) rights = observerRights(rights);

  auto engine = makeHostEngine();
  // Listed and followed before the start, so that phase changes during startAsHost already reach
  // the controller and the window.
  hostSessions_.push_back(engine);
  follow(engine);
  notify();

  co_await engine->startAsHost(message, rights);
  if (disposed_) co_return engine;

  // The session password changes with each session started here, so the next request is checked
  // against a new one.
  co_await newSessionPassword();
  logConnection(log_event::accepted, message.from.vxId, joinRightNames(rights));
  telemetry_->count("session_hosted");
  spawn(syncHostWindow(), "host window failed: ");
  notify();
  co_return engine;
}

// Used when the user declines. The request leaves the queue first, so the window sync that follows
// no longer counts it.
Task<void> AppController::refuseIncoming(IncomingRequest request) {
  auto self = shared_from_this();
  removeIncoming(request.message.req);
  auto engine = makeHostEngine();
  engine->refuse(request.message, "declined");
  engine->dispose();
  spawn(syncHostWindow(), "host window failed: ");
  logConnection(log_event::declined, request.message.from.vxId, "");
  notify();
  co_return;
}

// Every pass with requests waiting notifies, even if none has expired, since the remaining seconds
// shown have changed.
void AppController::sweepIncoming() {
  if (disposed_ || incoming_.empty()) return;
  std::vector<IncomingRequest> expired;
  // Expired requests are copied out first, because erasing from incoming_ inside this loop would
  // invalidate its iterator.
  for (const auto& r : incoming_) {
    if (r.secondsLeft() < 1) expired.push_back(r);
  }
  if (expired.empty()) {
    notify();  // the dialogs' countdowns
    return;
  }
  for (const auto& r : expired) {
    auto engine = makeHostEngine();
    engine->refuse(r.message, "timeout");
    engine->dispose();
    std::erase_if(incoming_, [&](const IncomingRequest& x) { return x.message.req == r.message.req; });
    logConnection(log_event::expired, r.message.from.vxId, "");
  }
  if (incoming_.empty()) spawn(notify_->cancelIncoming(), "notification withdrawal failed: ");
  spawn(syncHostWindow(), "host window failed: ");
  notify();
}

// Does not notify; both callers here do so themselves. The export runs in the background, so the
// new password applies in memory before it is written out.
Task<void> AppController::newSessionPassword() {
  sessionPassword_ = SessionPasswords::generate();
  spawn(store_->exportSessionPassword(sessionPassword_), "session password export failed: ");
  co_return;
}

Task<void> AppController::renewSessionPassword() {
  auto self = shared_from_this();
  co_await newSessionPassword();
  notify();
}

bool AppController::hasController() const {
  return std::any_of(hostSessions_.begin(), hostSessions_.end(), [](const auto& e) {
    return connectedOrConnecting(*e) && e->hasRight(SessionRight::control);
  });
}

// Only audio survives for a further viewer while someone else has control: control, files and
// audio become audio, and a request without audio ends up with no rights.
std::vector<SessionRight> AppController::observerRights(const std::vector<SessionRight>& rights) {
  std::vector<SessionRight> out;
  for (auto r : rights) {
    if (r == SessionRight::audio) out.push_back(r);
  }
  return out;
}

bool AppController::canControlWithoutPassword(const std::string& id) const {
  if (!isLoggedIn()) return false;
  auto it = trustedDevices_.find(id);
  return it != trustedDevices_.end() && it->second;
}

Task<void> AppController::bringWindowForward() {
  auto self = shared_from_this();
  co_await syncHostWindow();
  if (disposed_) co_return;
  auto window = facilities_.windowManager;
  if (!window) co_return;
  try {
    window->show(true);
    window->focus();
    window->setAlwaysOnTop(true);
  } catch (const std::exception&) {
    // A window that cannot be raised still gets the request dialog.
  }
  std::weak_ptr<AppController> weak = self;
  keepOnTopTimer_ = Timer::once(kKeepOnTop, [weak, window] {
    auto c = weak.lock();
    // While the mini window is active the timer leaves the always-on-top state alone; otherwise
    // the raise for a request is undone here.
    if (!c || c->disposed_ || c->hostWindow_->active()) return;
    try {
      window->setAlwaysOnTop(false);
    } catch (const std::exception&) {
    }
  });
}

Task<void> AppController::syncHostWindow() {
  auto self = shared_from_this();
  if (disposed_) co_return;
  bool live = hostingLive(hostSessions_);
  // An expansion by the user lasts until no hosted session is live, so the next one may start in
  // the mini window again.
  if (!live) hostWindowExpanded_ = false;
  // The mini window needs a live hosted session, no waiting request and no outgoing session. One
  // request arriving is therefore enough to bring back the full window.
  bool wanted = live && incoming_.empty() && settings_.miniWhenHosted && !hostWindowExpanded_ &&
                clientSessions_.empty();
  if (wanted == hostWindow_->active()) co_return;
  if (wanted) {
    co_await hostWindow_->enter();
  } else {
    co_await hostWindow_->exit();
  }
  if (disposed_) co_return;
  notify();
}

Task<void> AppController::expandHostWindow() {
  auto self = shared_from_this();
  // Set before the wait, so that a syncHostWindow running meanwhile does not enter the mini window
  // again.
  hostWindowExpanded_ = true;
  co_await hostWindow_->exit();
  notify();
}

}  // namespace vx
