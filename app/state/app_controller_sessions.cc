// AppController, continued: outgoing sessions, following every session
// through its phases, and archiving a session once it has ended.
#include <algorithm>
#include <glib.h>

#include "base/log.h"
#include "protocol/vx_ids.h"
#include "app/state/app_controller.h"

namespace vx {

namespace {

// Starts outgoing sessions and follows both outgoing and hosted ones to their end. follow
// subscribes to an engine, each change arrives in onSessionChanged, and a final phase leads to
// archive, which writes the log, history and contacts and may lock the screen. Archiving does not
// take an engine out of the session lists; removeSession does that and disposes of it.
std::string newUuid() {
  gchar* id = g_uuid_string_random();
  std::string out(id);
  g_free(id);
  return out;
}

}  // namespace

// Returns as soon as the engine is listed, before any connection exists. Success or failure shows
// later in the engine's phase; only a missing key pair throws here.
Task<std::shared_ptr<SessionEngine>> AppController::connectTo(std::string id, std::string secret,
                                                              std::string authKind,
                                                              std::optional<std::vector<SessionRight>> rights) {
  auto self = shared_from_this();
  if (!deviceKeys_) throw ErrorMessage("no_key_pair", "the device key pair is missing");
  SessionEngine::Params p;
  p.crypto = crypto_;
  p.injector = input_;
  p.localId = vxId_;
  p.keyPair = *deviceKeys_;
  p.localName = localPeerName();
  p.localPlatform = platform_.empty() ? "linux" : platform_;
  p.role = SessionRole::client;
  p.signaling = signaling_;
  p.webrtc = facilities_.webrtc;
  p.clipboard = facilities_.clipboard;
  p.audioEnabled = false;
  p.fileDirectories = facilities_.fileDirectories;
  auto engine = SessionEngine::create(std::move(p));

  // Without an explicit choice everything but recording is requested. An empty list counts as a
  // choice and asks for no rights.
  std::vector<SessionRight> wanted = rights.value_or(std::vector<SessionRight>{
      SessionRight::control, SessionRight::files, SessionRight::clipboard, SessionRight::audio});
  // Listed and followed before the start, so that even an early failure is seen and archived.
  clientSessions_.push_back(engine);
  follow(engine);
  notify();

  spawn(engine->startAsClient(std::move(authKind), VxIds::normalize(id), std::move(secret), std::move(wanted)),
        "session start failed: ");
  telemetry_->count("session_requested");
  co_return engine;
}

// Compares the ID exactly as given, while connectTo normalizes its own first. Returns null if no
// running session to that device exists.
std::shared_ptr<SessionEngine> AppController::sessionTo(const std::string& id) const {
  for (const auto& e : clientSessions_) {
    auto p = e->phase();
    bool running = p == SessionPhase::connected || p == SessionPhase::connecting || p == SessionPhase::reconnecting;
    if (running && e->remotePeer() && e->remotePeer()->vxId == id) return e;
  }
  return nullptr;
}

// Drops the engine from both lists, so callers need not know its role. The maps are keyed by the
// raw pointer and are cleared here so that no entry outlives the engine.
void AppController::removeSession(const std::shared_ptr<SessionEngine>& engine) {
  if (!engine) return;
  std::erase(hostSessions_, engine);
  std::erase(clientSessions_, engine);
  sessionSubs_.erase(engine.get());
  linkWatches_.erase(engine.get());
  engine->dispose();
  notify();
}

Task<void> AppController::clearHistory() {
  auto self = shared_from_this();
  history_.clear();
  std::vector<SessionRecord> none;
  co_await store_->saveHistory(std::move(none));
  notify();
}

// The callback holds both ends weakly, so a subscription keeps neither the controller nor the
// session alive. Following the same engine again replaces its earlier subscription.
void AppController::follow(const std::shared_ptr<SessionEngine>& engine) {
  std::weak_ptr<AppController> weakSelf = shared_from_this();
  std::weak_ptr<SessionEngine> weakEngine = engine;
  sessionSubs_[engine.get()] = engine->observe([weakSelf, weakEngine] {
    auto c = weakSelf.lock();
    auto e = weakEngine.lock();
    if (c && e) c->onSessionChanged(e);
  });
}

void AppController::onSessionChanged(const std::shared_ptr<SessionEngine>& engine) {
  if (disposed_) return;
  if (isFinal(engine->phase())) spawn(archive(engine), "session archive failed: ");
  if (engine->role() == SessionRole::host) spawn(syncHostWindow(), "host window failed: ");
  notify();
}

Task<void> AppController::storeHistory() {
  // The newest records stand first, so cutting from the front keeps the latest. With a limit of 2
  // and 3 records the oldest is not stored; min keeps the end in range for shorter histories.
  std::vector<SessionRecord> kept(history_.begin(),
                                  history_.begin() + std::min(history_.size(), kStoredHistoryLimit));
  co_await store_->saveHistory(std::move(kept));
}

Task<void> AppController::archive(std::shared_ptr<SessionEngine> engine) {
  auto self = shared_from_this();
  // A final phase can be reported more than once. The request ID is entered before the first wait,
  // so a second call returns here and nothing is recorded twice.
  if (!archived_.insert(engine->requestId()).second) co_return;

  const bool failed = engine->phase() == SessionPhase::failed;
  const bool hosted = engine->role() == SessionRole::host;
  const auto& peer = engine->remotePeer();
  const auto& connectedAt = engine->startedAt();
  // Logged when the end is seen, not after the history and the account
  // service have been told: those writes can take seconds, and a refusal
  // logged meanwhile would read as if it came before the end.
  logConnection(failed ? log_event::failed : log_event::ended, peer ? peer->vxId : "",
                engine->reason().value_or(""));
  // Only a session that has a peer and a start time gets a history record. One that failed before
  // that is merely counted.
  if (peer && connectedAt) {
    SessionRecord record;
    record.id = newUuid();
    record.remoteVxId = peer->vxId;
    record.remoteName = peer->name;
    record.direction = hosted ? SessionDirection::incoming : SessionDirection::outgoing;
    record.startedAt = *connectedAt;
    record.durationS = std::chrono::duration_cast<std::chrono::seconds>(engine->elapsed()).count();
    record.transport = engine->stats().transport;
    // Inserted at the front, the order storeHistory relies on.
    history_.insert(history_.begin(), record);
    co_await storeHistory();
    for (auto& c : contacts_) {
      if (c.vxId == record.remoteVxId) c.lastConnected = *connectedAt;
    }
    co_await store_->saveContacts(contacts_);
    telemetry_->count(record.transport == Transport::relay ? "session_relay" : "session_p2p");
    if (isLoggedIn()) {
      try {
        co_await api_->reportSession(record);
      } catch (const std::exception&) {
        // The record stays local; the service may not have it.
      }
    }
  } else if (failed) {
    telemetry_->count("session_failed");
  }
  if (disposed_) co_return;

  // The screen is locked only after a hosted session with control that ended normally; a failed
  // one or a mere viewer leaves it as it is.
  if (hosted && settings_.autoLock && engine->phase() == SessionPhase::ended &&
      engine->hasRight(SessionRight::control)) {
    try {
      co_await input_->lockScreen();
    } catch (const std::exception&) {
      // A screen that cannot be locked is not reported.
    }
  }
  if (disposed_) co_return;
  notify();
}

}  // namespace vx
