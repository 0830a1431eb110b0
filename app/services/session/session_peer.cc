// The peer connection: its creation from the ICE configuration, local
// candidates, remote tracks, and the connection-state half of the phase table
// (connected, the 30 s reconnection window, failure) with the control watch.
#include "base/log.h"
#include "app/services/session/session_engine.h"

namespace vx {
namespace {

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
  if (!dict.is_object()) return s;
  if (auto it = dict.find("urls"); it != dict.end()) s.urls = textList(*it);
  if (auto it = dict.find("url"); it != dict.end() && s.urls.empty()) s.urls = textList(*it);
  if (auto it = dict.find("username"); it != dict.end() && it->is_string()) s.username = it->get<std::string>();
  if (auto it = dict.find("credential"); it != dict.end() && it->is_string()) s.credential = it->get<std::string>();
  return s;
}

}  // namespace

Task<void> SessionEngine::createPeer() {
  auto self = shared_from_this();
  if (!screenRenderer_) screenRenderer_ = stack_->createVideoRenderer();
  webrtc::PeerConnectionConfig config;
  for (const auto& dict : ice_.iceServers) {
    webrtc::IceServer server = toIceServer(dict);
    if (!server.urls.empty()) config.iceServers.push_back(std::move(server));
  }
  config.sdpSemantics = "unified-plan";
  config.iceTransportPolicy = "all";
  config.bundlePolicy = "max-bundle";
  auto pc = co_await stack_->createPeerConnection(config);
  if (disposed_ || isFinal(phase_)) {
    // Ended while the stack was busy: the clean-up has already run.
    try {
      co_await pc->close();
    } catch (const std::exception&) {
    }
    co_return;
  }
  pc_ = pc;

  std::weak_ptr<SessionEngine> weak = weak_from_this();
  pcSubscriptions_.clear();
  localDescriptionSent_ = false;
  heldCandidates_.clear();
  pcSubscriptions_.push_back(pc->iceCandidates().listen([weak](const webrtc::IceCandidate& c) {
    auto s = weak.lock();
    if (!s || c.candidate.empty() || !s->remotePeer_) return;
    IceCandidate cand{c.candidate, c.sdpMid, std::nullopt};
    if (c.sdpMLineIndex) cand.sdpMLineIndex = *c.sdpMLineIndex;
    s->sendLocalCandidate(cand);
  }));
  pcSubscriptions_.push_back(pc->connectionStates().listen([weak](webrtc::PeerConnectionState st) {
    if (auto s = weak.lock()) s->onConnectionState(st);
  }));
  pcSubscriptions_.push_back(pc->dataChannels().listen([weak](const std::shared_ptr<webrtc::DataChannel>& ch) {
    auto s = weak.lock();
    if (!s || s->role_ != SessionRole::host) return;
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

void SessionEngine::onConnectionState(webrtc::PeerConnectionState state) {
  using S = webrtc::PeerConnectionState;
  log(std::string("pc state ") + webrtc::peerConnectionStateName(state));
  if (disposed_ || isFinal(phase_)) return;
  switch (state) {
    case S::connected:
      if (phase_ == SessionPhase::connecting || phase_ == SessionPhase::reconnecting) onConnected();
      break;
    case S::disconnected:
      if (phase_ == SessionPhase::connected) onDisconnected();
      break;
    case S::failed:
      if (role_ == SessionRole::client && phase_ == SessionPhase::reconnecting) {
        spawn(restartIce(), "vexel: client: ICE restart failed: ");
      } else {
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
  if (!startedAt_) startedAt_ = DateTime::now();
  phase_ = SessionPhase::connected;
  startControlWatch();
  startStats();
  startClipboardSync();
  notify();
}

void SessionEngine::onDisconnected() {
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  reconnectTimer_ = Timer::once(kReconnectWindow, [weak] {
    auto s = weak.lock();
    if (!s || s->phase_ != SessionPhase::reconnecting) return;
    spawn(s->end("network", false), "vexel: " + s->roleName() + ": end failed: ");
  });
  setPhase(SessionPhase::reconnecting);
  if (role_ == SessionRole::client) spawn(restartIce(), "vexel: client: ICE restart failed: ");
}

Task<void> SessionEngine::restartIce() {
  auto self = shared_from_this();
  if (auto pc = pc_) co_await pc->restartIce();
}

void SessionEngine::startControlWatch() {
  controlWatchExpired_ = false;
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  controlWatchTimer_ = Timer::once(kControlWatch, [weak] {
    auto s = weak.lock();
    if (!s || s->disposed_) return;
    s->controlWatchExpired_ = true;
    if (s->phase_ == SessionPhase::connected && !s->controlOpen_) {
      log("vexel: " + s->roleName() + ": control channel still not open 3 s after connection (rights=" +
          joinRightNames(s->rights_) + ")");
    }
    s->notify();
  });
}

void SessionEngine::onTrackAdded(const webrtc::TrackEvent& e) {
  if (disposed_ || !e.track || e.track->kind() != webrtc::TrackKind::video || e.streams.empty()) return;
  if (role_ == SessionRole::host) {
    if (!cameraRenderer_) cameraRenderer_ = stack_->createVideoRenderer();
    remoteCameraStream_ = e.streams.front();
    cameraRenderer_->setStream(remoteCameraStream_);
  } else {
    if (!screenRenderer_) screenRenderer_ = stack_->createVideoRenderer();
    screenRenderer_->setStream(e.streams.front());
    remoteVideoShown_ = true;
  }
  notify();
}

void SessionEngine::onTrackRemoved(const std::shared_ptr<webrtc::MediaTrack>& track) {
  if (disposed_ || role_ != SessionRole::host || !track || track->kind() != webrtc::TrackKind::video) return;
  remoteCameraStream_.reset();
  if (cameraRenderer_) cameraRenderer_->setStream(nullptr);
  notify();
}

}  // namespace vx
