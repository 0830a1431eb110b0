// SPDX-License-Identifier: GPL-3.0-or-later
// SessionDirectory: making engines, outgoing sessions, following every
// session through its phases, archiving a session once it has ended, and
// the history.
#include "app/state/session_directory.h"

#include <algorithm>

#include "base/log.h"
#include "base/uuid.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace {

// The service's one-time link code for a session; none without a client
// (the device may not be linked by its peer).
Task<std::optional<std::string>> linkCode(std::shared_ptr<SignalingClient> signaling, std::string requestId) {
  if (!signaling) co_return std::nullopt;
  co_return co_await signaling->requestLinkCode(std::move(requestId));
}

bool running(SessionPhase p) {
  return p == SessionPhase::connected || p == SessionPhase::connecting || p == SessionPhase::reconnecting;
}

}  // namespace

SessionDirectory::SessionDirectory(ControllerCore& core, const DeviceIdentity& identity, AccountBook& account,
                                   std::function<void()> onHostedChanged)
    : core_(core), identity_(identity), account_(account), onHostedChanged_(std::move(onHostedChanged)) {}

Task<void> SessionDirectory::load() {
  auto hold = core_.retain();
  history_ = co_await core_.store->loadHistory();
}

std::vector<std::shared_ptr<SessionEngine>> SessionDirectory::liveHostSessions() const {
  std::vector<std::shared_ptr<SessionEngine>> out;
  for (const auto& e : hostSessions_) {
    if (running(e->phase())) out.push_back(e);
  }
  return out;
}

SessionEngine::Params SessionDirectory::engineParams(SessionRole role) const {
  SessionEngine::Params p;
  p.crypto = core_.crypto;
  p.injector = core_.input;
  p.localId = identity_.vxId();
  p.keyPair = identity_.deviceKeys().value_or(DeviceKeyPair{});
  p.localName = account_.localPeerName();
  p.localPlatform = identity_.platform().empty() ? "linux" : identity_.platform();
  p.role = role;
  p.signaling = core_.signaling;
  p.webrtc = core_.facilities.webrtc;
  p.clipboard = core_.facilities.clipboard;
  p.audioEnabled = role == SessionRole::host;
  p.fileDirectories = core_.facilities.fileDirectories;
  return p;
}

std::shared_ptr<SessionEngine> SessionDirectory::makeHostEngine() {
  SessionEngine::Params p = engineParams(SessionRole::host);
  // The owner token guards `this`: the directory lives as long as its controller.
  std::weak_ptr<void> owner = core_.retain();
  // A controlling peer may link this device into its account only while the
  // device is in no account and the user opted in to account trust. It gets
  // a one-time code the service issues for this session, never the device's
  // permanent token (which would let it register as this device).
  p.deviceTokenForLink = [this, owner](std::string requestId) {
    auto held = owner.lock();
    bool allowed = held && !identity_.linked() && !account_.isLoggedIn() && core_.settings.trustAccountDevices;
    return linkCode(allowed ? core_.signaling : nullptr, std::move(requestId));
  };
  p.onLinkedByPeer = [this, owner] {
    auto held = owner.lock();
    if (!held || core_.disposed) return;
    spawn(core_.signaling->updateRegistration(identity_.reregistrationMessage()), "registration update failed: ");
  };
  return SessionEngine::create(std::move(p));
}

std::vector<SessionRight> SessionDirectory::defaultRights() {
  return {SessionRight::control, SessionRight::files, SessionRight::clipboard, SessionRight::audio};
}

Task<std::shared_ptr<SessionEngine>> SessionDirectory::connectTo(std::string id, std::string secret,
                                                                 std::string authKind,
                                                                 std::optional<std::vector<SessionRight>> rights) {
  auto hold = core_.retain();
  if (!identity_.deviceKeys()) throw ErrorMessage("no_key_pair", "the device key pair is missing");
  auto engine = SessionEngine::create(engineParams(SessionRole::client));

  std::vector<SessionRight> wanted = rights.value_or(defaultRights());
  clientSessions_.push_back(engine);
  follow(engine);
  core_.notify();

  spawn(engine->startAsClient(std::move(authKind), VxIds::normalize(id), std::move(secret), std::move(wanted)),
        "session start failed: ");
  core_.telemetry->count("session_requested");
  co_return engine;
}

std::shared_ptr<SessionEngine> SessionDirectory::sessionTo(const std::string& id) const {
  for (const auto& e : clientSessions_) {
    if (running(e->phase()) && e->remotePeer() && e->remotePeer()->vxId == id) return e;
  }
  return nullptr;
}

void SessionDirectory::removeSession(const std::shared_ptr<SessionEngine>& engine) {
  if (!engine) return;
  std::erase(hostSessions_, engine);
  std::erase(clientSessions_, engine);
  sessionSubs_.erase(engine.get());
  resumedInto_.erase(engine.get());
  account_.forgetSession(engine.get());
  engine->dispose();
  core_.notify();
}

void SessionDirectory::addHosted(const std::shared_ptr<SessionEngine>& engine) {
  hostSessions_.push_back(engine);
  follow(engine);
}

void SessionDirectory::replaceHostedWith(const std::string& vxId) {
  std::vector<std::shared_ptr<SessionEngine>> replaced;
  std::erase_if(hostSessions_, [&](const std::shared_ptr<SessionEngine>& e) {
    bool same = e->remotePeer() && e->remotePeer()->vxId == vxId;
    if (same) replaced.push_back(e);
    return same;
  });
  for (auto& old : replaced) spawn(endReplaced(old), "replaced session: ");
}

Task<void> SessionDirectory::endReplaced(std::shared_ptr<SessionEngine> engine) {
  auto hold = core_.retain();
  try {
    std::string reason = "ended_by_host";
    co_await engine->end(std::move(reason));
  } catch (...) {
    // The old session is going away either way.
  }
  sessionSubs_.erase(engine.get());
  engine->dispose();
}

Task<void> SessionDirectory::clearHistory() {
  auto hold = core_.retain();
  history_.clear();
  std::vector<SessionRecord> none;
  co_await core_.store->saveHistory(std::move(none));
  core_.notify();
}

Task<void> SessionDirectory::mergeHistory(std::vector<SessionRecord> records) {
  auto hold = core_.retain();
  for (auto& s : records) {
    bool known = std::any_of(history_.begin(), history_.end(), [&](const SessionRecord& h) { return h.id == s.id; });
    if (!known) history_.push_back(std::move(s));
  }
  std::stable_sort(history_.begin(), history_.end(), [](const SessionRecord& a, const SessionRecord& b) {
    return a.startedAt.micros() > b.startedAt.micros();
  });
  co_await core_.store->saveHistory(history_);
}

void SessionDirectory::follow(const std::shared_ptr<SessionEngine>& engine) {
  std::weak_ptr<void> owner = core_.retain();
  std::weak_ptr<SessionEngine> weakEngine = engine;
  sessionSubs_[engine.get()] = engine->observe([this, owner, weakEngine] {
    auto held = owner.lock();
    auto e = weakEngine.lock();
    if (held && e) onSessionChanged(e);
  });
}

void SessionDirectory::onSessionChanged(const std::shared_ptr<SessionEngine>& engine) {
  if (core_.disposed) return;
  // A new session to a peer picks up the downloads the last one left
  // unfinished, once its files channel is there.
  if (engine->role() == SessionRole::client && engine->phase() == SessionPhase::connected && engine->files() &&
      engine->remotePeer() && resumedInto_.insert(engine.get()).second)
    unfinished_.resumeInto(engine->remotePeer()->vxId, *engine->files());
  if (isFinal(engine->phase())) spawn(archive(engine), "session archive failed: ");
  if (engine->role() == SessionRole::host && onHostedChanged_) onHostedChanged_();
  core_.notify();
}

Task<void> SessionDirectory::storeHistory() {
  std::vector<SessionRecord> kept(history_.begin(), history_.begin() + std::min(history_.size(), kStoredHistoryLimit));
  co_await core_.store->saveHistory(std::move(kept));
}

Task<void> SessionDirectory::archive(std::shared_ptr<SessionEngine> engine) {
  auto hold = core_.retain();
  if (!archived_.insert(engine->requestId()).second) co_return;
  resumedInto_.erase(engine.get());
  if (engine->role() == SessionRole::client && engine->files() && engine->remotePeer())
    unfinished_.remember(engine->remotePeer()->vxId, *engine->files());

  const bool failed = engine->phase() == SessionPhase::failed;
  const bool hosted = engine->role() == SessionRole::host;
  const auto& peer = engine->remotePeer();
  const auto& connectedAt = engine->startedAt();
  // Logged when the end is seen, not after the history and the account
  // service have been told: those writes can take seconds, and a refusal
  // logged meanwhile would read as if it came before the end.
  core_.logConnection(failed ? log_event::failed : log_event::ended, peer ? peer->vxId : "",
                      engine->reason().value_or(""));
  if (peer && connectedAt) {
    SessionRecord record;
    record.id = newUuid();
    record.remoteVxId = peer->vxId;
    record.remoteName = peer->name;
    record.direction = hosted ? SessionDirection::incoming : SessionDirection::outgoing;
    record.startedAt = *connectedAt;
    record.durationS = std::chrono::duration_cast<std::chrono::seconds>(engine->elapsed()).count();
    record.transport = engine->stats().transport;
    record.recorded = engine->wasRecorded();
    if (!hosted) record.recordingFiles = engine->recordedFiles();
    history_.insert(history_.begin(), record);
    co_await storeHistory();
    co_await account_.noteConnected(record.remoteVxId, *connectedAt);
    core_.telemetry->count(record.transport == Transport::relay ? "session_relay" : "session_p2p");
    if (account_.isLoggedIn()) {
      try {
        co_await core_.api->reportSession(record);
      } catch (const std::exception&) {
        // The record stays local; the service may not have it.
      }
    }
  } else if (failed) {
    core_.telemetry->count("session_failed");
  }
  if (core_.disposed) co_return;

  if (hosted && core_.settings.autoLock && engine->phase() == SessionPhase::ended &&
      engine->hasRight(SessionRight::control)) {
    try {
      co_await core_.input->lockScreen();
    } catch (const std::exception&) {
      // A screen that cannot be locked is not reported.
    }
  }
  if (core_.disposed) co_return;
  core_.notify();
}

void SessionDirectory::dispose() {
  sessionSubs_.clear();
  // Moved out first: disposing an engine must not find itself in a list
  // being walked.
  auto hosts = std::move(hostSessions_);
  auto clients = std::move(clientSessions_);
  for (auto& e : hosts) e->dispose();
  for (auto& e : clients) e->dispose();
}

}  // namespace vx
