// SPDX-License-Identifier: GPL-3.0-or-later
// The peer connection: its creation from the ICE configuration, local
// candidates, remote tracks, and the connection-state half of the phase table
// (connected, the 30 s reconnection window, failure) with the control watch.
#include "app/services/session/session_engine.h"
#include "base/log.h"

namespace vx {
namespace {

// Accepts one text or a list of texts: "a" gives one entry, ["a", 5, "b"] gives a and b, and a
// number, an object or null gives an empty list.
std::vector<std::string> textList(const Json& v) {
  std::vector<std::string> out;
  if (v.is_string()) out.push_back(v.get<std::string>());
  if (v.is_array()) {
    for (const auto& e : v) {
      if (e.is_string()) out.push_back(e.get<std::string>());
    }
  }
  return out;
}

// A standard ICE-server dictionary ("urls" text or list, "username",
// "credential") as the stack takes it.
webrtc::IceServer toIceServer(const Json& dict) {
  webrtc::IceServer s;
  // A server without URLs is the mark of an unusable entry; createPeer() leaves it out of the
  // configuration.
  if (!dict.is_object()) return s;
  if (auto it = dict.find("urls"); it != dict.end()) s.urls = textList(*it);
  // The older singular key counts only when "urls" gave no text, so an entry carrying both keeps
  // the "urls" list.
  if (auto it = dict.find("url"); it != dict.end() && s.urls.empty()) s.urls = textList(*it);
  if (auto it = dict.find("username"); it != dict.end() && it->is_string()) s.username = it->get<std::string>();
  if (auto it = dict.find("credential"); it != dict.end() && it->is_string()) s.credential = it->get<std::string>();
  return s;
}

}  // namespace

// Creates the connection and subscribes to its events. Nothing is stored in the engine until the
// stack has answered, so callers must check stopped() after waiting: on an early return pc_ has
// not been set.
Task<void> SessionEngine::createPeer() {
  auto self = shared_from_this();
  clientMedia_->prepareRenderer();
  webrtc::PeerConnectionConfig config;
  for (const auto& dict : ice_.iceServers) {
    webrtc::IceServer server = toIceServer(dict);
    if (!server.urls.empty()) config.iceServers.push_back(std::move(server));
  }
  config.sdpSemantics = "unified-plan";
  config.iceTransportPolicy = "all";
  // Media and data channels share a single transport, so one set of candidates serves the whole
  // session.
  config.bundlePolicy = "max-bundle";
  auto pc = co_await stack_->createPeerConnection(config);
  // The wait above may have let end() or dispose() run. Storing the connection now would leave it
  // open with nobody to close it, so it is closed here, and an error while closing changes
  // nothing.
  if (disposed_ || isFinal(state_.phase)) {
    // Ended while the stack was busy: the clean-up has already run.
    try {
      co_await pc->close();
    } catch (const std::exception&) {
    }
    co_return;
  }
  pc_ = pc;

  // The engine owns both the connection and the subscriptions. A strong reference in the callbacks
  // would form a cycle and keep the engine from being destroyed.
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  pcSubscriptions_.clear();
  peerLink_->newPeerConnection();
  pcSubscriptions_.push_back(pc->iceCandidates().listen([weak](const webrtc::IceCandidate& c) {
    auto s = weak.lock();
    // An empty candidate only marks the end of gathering and is not forwarded. Without a remote
    // peer there is nobody to address.
    if (!s || c.candidate.empty() || !s->state_.remotePeer) return;
    IceCandidate cand{c.candidate, c.sdpMid, std::nullopt};
    if (c.sdpMLineIndex) cand.sdpMLineIndex = *c.sdpMLineIndex;
    s->peerLink_->sendCandidate(cand);
  }));
  pcSubscriptions_.push_back(pc->connectionStates().listen([weak](webrtc::PeerConnectionState st) {
    if (auto s = weak.lock()) s->onConnectionState(st);
  }));
  pcSubscriptions_.push_back(pc->dataChannels().listen([weak](const std::shared_ptr<webrtc::DataChannel>& ch) {
    auto s = weak.lock();
    // The host adopts the channels that the client opens. On the client this event is ignored.
    if (!s || s->state_.role != SessionRole::host) return;
    s->keepChannel(ch);
    s->wireChannels();
  }));
  pcSubscriptions_.push_back(pc->tracksAdded().listen([weak](const webrtc::TrackEvent& e) {
    if (auto s = weak.lock()) s->onTrackAdded(e);
  }));
  pcSubscriptions_.push_back(pc->tracksRemoved().listen([weak](const std::shared_ptr<webrtc::MediaTrack>& t) {
    if (auto s = weak.lock()) s->onTrackRemoved(t);
  }));
}

// Maps connection states to phases. Each case checks the current phase, so a repeated or late
// event, such as connected while already connected, has no effect. A final phase is never left.
void SessionEngine::onConnectionState(webrtc::PeerConnectionState state) {
  using S = webrtc::PeerConnectionState;
  log(std::string("pc state ") + webrtc::peerConnectionStateName(state));
  if (disposed_ || isFinal(state_.phase)) return;
  switch (state) {
    case S::connected:
      if (state_.phase == SessionPhase::connecting || state_.phase == SessionPhase::reconnecting) onConnected();
      break;
    case S::disconnected:
      if (state_.phase == SessionPhase::connected) onDisconnected();
      break;
    case S::failed:
      // A client inside the reconnection window tries again instead of giving up: lost at 0 s and
      // failed at 12 s means another restart, while the timer still ends the session at 30 s. The
      // host, or a client in another phase, ends at once.
      if (state_.role == SessionRole::client && state_.phase == SessionPhase::reconnecting) {
        spawn(restartIce(), "vexel: client: ICE restart failed: ");
      } else {
        // The peer is not told, since the path to it has just failed.
        spawn(end("network", false), "vexel: " + roleName() + ": end failed: ");
      }
      break;
    case S::newState:
    case S::connecting:
    case S::closed:
      break;
  }
}

void SessionEngine::onConnected() {
  reconnectTimer_.cancel();
  // Kept across reconnections, so elapsed() counts from the first connection and includes the
  // interruptions.
  if (!state_.startedAt) state_.startedAt = DateTime::now();
  // Written directly instead of through setPhase(), so that observers get one notification at the
  // end, after the watch is reset and the feeds have started.
  state_.phase = SessionPhase::connected;
  startControlWatch();
  statsFeed_->start();
  startClipboardSync();
  notify();
}

void SessionEngine::onDisconnected() {
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  reconnectTimer_ = Timer::once(kReconnectWindow, [weak] {
    auto s = weak.lock();
    // The phase is checked again on firing, so a session that has recovered or already ended is
    // left alone.
    if (!s || s->state_.phase != SessionPhase::reconnecting) return;
    spawn(s->end("network", false), "vexel: " + s->roleName() + ": end failed: ");
  });
  // Must come before the restart: a failed state reported while it runs is then seen in phase
  // reconnecting and leads to another attempt, not to the end. Only the client restarts; the host
  // waits for it.
  setPhase(SessionPhase::reconnecting);
  if (state_.role == SessionRole::client) spawn(restartIce(), "vexel: client: ICE restart failed: ");
}

Task<void> SessionEngine::restartIce() {
  auto self = shared_from_this();
  // The local copy keeps the connection alive during the wait even if pc_ is replaced or cleared
  // meanwhile. Without a connection nothing happens.
  if (auto pc = pc_) co_await pc->restartIce();
}

// Runs on every connection, so a reconnected session gets a fresh three seconds. Assigning the
// timer replaces the earlier one.
void SessionEngine::startControlWatch() {
  state_.controlWatchExpired = false;
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  controlWatchTimer_ = Timer::once(kControlWatch, [weak] {
    auto s = weak.lock();
    if (!s || s->disposed_) return;
    // Set even when the channel is open; controlUnavailable() combines it with controlOpen. If the
    // channel closes later in the same connection, control counts as unavailable without another
    // wait.
    s->state_.controlWatchExpired = true;
    if (s->state_.phase == SessionPhase::connected && !s->state_.controlOpen) {
      log("vexel: " + s->roleName() +
          ": control channel still not open 3 s after connection (rights=" + joinRightNames(s->state_.rights) + ")");
    }
    // Time alone changed the result of controlUnavailable(), so observers have to be told although
    // the phase is the same.
    s->notify();
  });
}

void SessionEngine::onTrackAdded(const webrtc::TrackEvent& e) {
  // What is shown is the stream, not the track, so a video track without a stream is skipped.
  // Audio tracks need no renderer here.
  if (disposed_ || !e.track || e.track->kind() != webrtc::TrackKind::video || e.streams.empty()) return;
  if (state_.role == SessionRole::host) {
    hostMedia_->showRemoteCamera(e.streams.front());
  } else {
    clientMedia_->showRemoteVideo(e.streams.front());
  }
  notify();
}

void SessionEngine::onTrackRemoved(const std::shared_ptr<webrtc::MediaTrack>& track) {
  // Only the host reacts, when the client's camera track goes away. On the client the removal of a
  // track leaves the remote screen as it is.
  if (disposed_ || state_.role != SessionRole::host || !track || track->kind() != webrtc::TrackKind::video) return;
  hostMedia_->hideRemoteCamera();
  notify();
}

}  // namespace vx
