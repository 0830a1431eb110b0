// SPDX-License-Identifier: GPL-3.0-or-later
// SessionEngine: one remote session seen from one side. On the host it
// answers an accepted request, captures the selected monitor, streams it and
// executes the client's input; on the client it sends the request, waits for
// the answer, makes the WebRTC offer, shows the remote screen and sends
// input. It owns the session state (SessionState, published through
// state()), the peer connection, the "control", "files" and "stats" data
// channels, the session cipher, the FileTransferService and its parts; the
// signaling client, the injector, the WebRTC stack and the clipboard are
// shared.
//
// The parts own their timers and their state and reach the engine only
// through the small interface each declares (a private base of the engine,
// held weakly by the part):
//   - PeerLink: the signaling traffic of the request (answer, errors,
//     descriptions and candidates in order, held local candidates, "bye",
//     the client's renegotiation);
//   - HostMedia / ClientMedia: capture, quality, screen switch and the
//     client's camera on the host; the remote screen, camera and microphone
//     on the client;
//   - ClipboardSync, CursorFeed, StatsFeed: the 2 s clipboard poll, the
//     50 ms cursor images, the 1 s statistics;
//   - SessionControl (control/): the control protocol, which sees the engine
//     as its SessionControlContext.
// The engine itself keeps the phase table and the orchestration, split by
// concern over several files: construction, state and the parts' wiring
// (session_engine.cc), the two starts (session_client_start.cc,
// session_host_start.cc), the peer connection and the connection-state half
// of the phase table (session_peer.cc), data-channel wiring
// (session_channels.cc), the control protocol's feeding and its context
// (session_control.cc), ending and clean-up (session_ending.cc) and the
// media operations (session_media.cc).
//
// Observers are notified after every phase change and every change the
// screens show. Owned through shared_ptr (create()); every coroutine that
// suspends keeps the engine alive and checks the disposed flag and the phase
// after each wait. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/device_key_pair.h"
#include "app/services/crypto/crypto_service.h"
#include "app/services/desktop/clipboard.h"
#include "app/services/desktop/input_injector.h"
#include "app/services/files/file_transfer_service.h"
#include "app/services/session/client_media.h"
#include "app/services/session/clipboard_sync.h"
#include "app/services/session/control/session_control_context.h"
#include "app/services/session/cursor_feed.h"
#include "app/services/session/host_media.h"
#include "app/services/session/peer_link.h"
#include "app/services/session/session_event.h"
#include "app/services/session/session_recording.h"
#include "app/services/session/session_state.h"
#include "app/services/session/stats_feed.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/completer.h"
#include "base/date_time.h"
#include "base/json.h"
#include "base/observable.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/timer.h"
#include "protocol/control/chat_message.h"
#include "protocol/control/remote_cursor.h"
#include "protocol/control/screen_info.h"
#include "protocol/enums.h"
#include "protocol/signaling/signaling_messages.h"
#include "protocol/stats/session_stats.h"

namespace vx {

class SessionControl;

class SessionEngine : public Observable,
                      public std::enable_shared_from_this<SessionEngine>,
                      private SessionControlContext,
                      private PeerLink::Session,
                      private RecordingSession,
                      private StatsFeed::Session,
                      private CursorFeed::Session,
                      private ClipboardSync::Session {
 public:
  static constexpr Duration kAnswerLimit = std::chrono::seconds(65);
  static constexpr Duration kReconnectWindow = std::chrono::seconds(30);
  static constexpr Duration kControlWatch = std::chrono::seconds(3);
  static constexpr Duration kStatsPeriod = StatsFeed::kPeriod;
  static constexpr Duration kCursorPeriod = CursorFeed::kPeriod;
  static constexpr Duration kClipboardPeriod = ClipboardSync::kPeriod;
  // Clipboard text of this many characters or more is never sent.
  static constexpr std::size_t kClipboardLimit = ClipboardSync::kLimit;
  // While the remote control is in use (input sent by the client or
  // carried out by the host within the last kInteractiveWindow), file data
  // is paced at kInteractivePacing so that input and video keep their
  // latency; otherwise transfers run as fast as the channel takes them.
  static constexpr std::uint64_t kInteractivePacing = 12ull * 1024 * 1024;
  static constexpr Duration kInteractiveWindow = std::chrono::seconds(1);
  static constexpr const char* kDefaultStunUrl = "stun:stun.l.google.com:19302";

  // Host-side: what a client that links this device to its account gets
  // for the session with this request id: a one-time link code from the
  // service (never the device's own token), or nothing to refuse.
  using DeviceTokenForLink = std::function<Task<std::optional<std::string>>(std::string requestId)>;

  struct Params {
    std::shared_ptr<CryptoService> crypto;
    std::shared_ptr<InputInjector> injector;  // host: required; client: unused
    std::string localId;
    DeviceKeyPair keyPair;
    std::string localName;
    std::string localPlatform = "linux";
    SessionRole role = SessionRole::client;
    std::shared_ptr<SignalingClient> signaling;
    std::shared_ptr<webrtc::WebRtcStack> webrtc;
    // Null: no clipboard polling and the peer's text is not placed anywhere.
    std::shared_ptr<Clipboard> clipboard;
    // True for host engines: the capture includes audio.
    bool audioEnabled = false;
    DeviceTokenForLink deviceTokenForLink;
    std::function<void()> onLinkedByPeer;
    // Used when the signaling client never registered.
    IceConfig defaultIce = IceConfig{{Json{{"urls", Json::array({kDefaultStunUrl})}}}};
    // Where downloads land (tests point it at a temporary directory).
    std::optional<FileTransferService::Directories> fileDirectories;
  };

  static std::shared_ptr<SessionEngine> create(Params params);
  ~SessionEngine() override;
  SessionEngine(const SessionEngine&) = delete;
  SessionEngine& operator=(const SessionEngine&) = delete;

  // ---- Starting and ending ----

  // Client: sends the request, waits up to 65 s for the answer and, once
  // accepted, negotiates the connection. Refusals, service errors and the
  // time-out end in phase failed (errorCode, reason, retryAfter); only a key
  // derivation error (malformed host key) raises, leaving the phase as it was.
  Task<void> startAsClient(std::string authKind, std::string hostId, std::string password,
                           std::vector<SessionRight> rights);
  // Host: accepts `incoming` with the granted rights. The answer goes out
  // after the capture tracks are on the peer connection; a failed capture
  // answers "busy" and fails with "capture_failed". Key errors raise.
  Task<void> startAsHost(IncomingMessage incoming, std::vector<SessionRight> rights);
  // Host: whether a session can be keyed from the request: its nonce is the
  // Base64 of 16 bytes and its public key the Base64 of 32. startAsHost
  // raises for a request that is not.
  static bool isWellFormedRequest(const IncomingMessage& incoming);
  // Host: checks a request's proof against the session password and the
  // stored permanent-password hash.
  Task<ProofResult> verifyIncoming(IncomingMessage incoming, std::optional<std::string> permanentHash,
                                   std::string sessionPassword);
  // Host: answers a request with a refusal.
  void refuse(const IncomingMessage& incoming, const std::string& reason, std::int64_t retryAfter = 0);
  // Ends the session: with notifyRemote the control message "end" (awaited)
  // and a "bye"; then phase ended and the whole clean-up. Does nothing once
  // ended or failed.
  Task<void> end(std::string reason, bool notifyRemote = true) override;
  void setViewOnly(bool value);
  // Client: whether this device's clipboard text is sent to the host. Off
  // until the user allows it for this session (the host could otherwise read
  // whatever the user copies); the host's own clipboard follows the rights
  // its user granted. Takes effect at once while connected.
  void setClipboardSharing(bool allowed);
  bool clipboardSharing() const { return state_.clipboardSharing; }
  // Releases everything; from then on the phase stays and nobody is told.
  void dispose();

  // ---- Media ----

  // Client: none on success, else "not_connected", "no_camera", "media_failed".
  Task<std::optional<std::string>> toggleCamera();
  // Client: none on success, else "not_connected", "no_microphone", "media_failed".
  Task<std::optional<std::string>> toggleMicrophone();
  // Client: starts recording the host's screen into path (an MP4 file), or
  // stops. None on success, else "not_allowed" without the record right,
  // "no_video" without remote video, or a SessionRecording code.
  Task<std::optional<std::string>> toggleRecording(std::string path);
  // Client: every file recorded during the session; why the last recording
  // stopped by itself ("disk_full", "folder_removed", ...), if it did.
  std::vector<std::string> recordedFiles() const { return recording_->files(); }
  const std::optional<std::string>& recordingFailure() const { return recording_->lastFailure(); }
  // Client: something was recorded; host: the client said it recorded.
  bool wasRecorded() const;

  // ---- Media operations of the control protocol (host) ----

  // Switches the captured monitor: the injector maps input to it and a new
  // capture of its rectangle replaces the video track on every video sender
  // (no renegotiation). Ignores an index outside the list or equal to the
  // current one; a failed capture keeps the old monitor for both.
  Task<void> switchScreen(std::int64_t index) override;
  // Applies the mode's encoder parameters to every video encoding (the
  // stored `quality` is not changed here).
  Task<void> applyQuality(QualityMode mode) override;

  // ---- Control protocol (client operations; see SessionControl) ----

  // Input: sent only while the session may control the host.
  void mouseMove(double x, double y);
  void mouseButton(MouseButton button, bool down, double x, double y);
  void wheel(double x, double y, double dx, double dy);
  void key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods, bool down);
  void keyCombo(std::string name);
  void selectScreen(std::int64_t index);
  void setQuality(QualityMode mode);
  void setPrivacy(bool on);
  void sendChat(std::string text);
  void markChatRead();
  // The image arrives on screenshots().
  void requestScreenshot();
  // The host's device token; nothing when it refused or did not answer in time.
  Task<std::optional<std::string>> requestLinkToken();
  void notifyLinked();

  // ---- State ----

  // Everything the screens show of the session; the getters below read it.
  const SessionState& state() const override { return state_; }
  SessionRole role() const override { return state_.role; }
  SessionPhase phase() const { return state_.phase; }
  const std::string& requestId() const { return state_.requestId; }
  const std::optional<RemotePeer>& remotePeer() const { return state_.remotePeer; }
  const std::vector<SessionRight>& rights() const { return state_.rights; }
  bool hasRight(SessionRight r) const { return state_.hasRight(r); }
  bool viewOnly() const { return state_.viewOnly; }
  bool controlDenied() const { return state_.controlDenied; }
  const std::optional<std::string>& errorCode() const { return state_.errorCode; }
  std::int64_t retryAfter() const { return state_.retryAfter; }
  const std::optional<std::string>& reason() const { return state_.reason; }
  const std::string& fingerprint() const { return state_.fingerprint; }
  const std::optional<DateTime>& startedAt() const { return state_.startedAt; }
  const std::optional<DateTime>& endedAt() const { return state_.endedAt; }
  bool controlOpen() const { return state_.controlOpen; }
  bool controlWatchExpired() const { return state_.controlWatchExpired; }
  bool canControl() const;
  bool controlUnavailable() const;
  std::chrono::microseconds elapsed() const;
  bool disposed() const override { return disposed_; }

  const SessionStats& stats() const { return statsFeed_->stats(); }
  const std::vector<ScreenInfo>& screens() const { return state_.screens; }
  std::int64_t screenIndex() const { return state_.screenIndex; }
  QualityMode quality() const { return state_.quality; }
  bool privacyOn() const;
  bool recording() const { return state_.recording; }
  bool remoteRecording() const;
  // The newest messages (at most SessionControl::kMaxChatMessages), and how
  // many older ones were dropped before them.
  const std::vector<ChatMessage>& chatMessages() const;
  std::int64_t chatDropped() const;
  std::int64_t unreadChat() const;
  const std::optional<RemoteCursor>& remoteCursor() const;
  const std::string& remotePlatform() const;
  bool remotePrivacyScreen() const;
  bool cameraOn() const { return state_.cameraOn; }
  bool micOn() const { return state_.micOn; }
  bool audioEnabled() const { return audioEnabled_; }
  // Client: the remote screen. Initialised with the peer connection.
  const std::shared_ptr<webrtc::VideoRenderer>& screenRenderer() const { return clientMedia_->screenRenderer(); }
  // Host: the client's camera. Initialised on first use.
  const std::shared_ptr<webrtc::VideoRenderer>& cameraRenderer() const { return hostMedia_->cameraRenderer(); }
  // The session's file service, once the files channel and the key exist.
  const std::shared_ptr<FileTransferService>& files() const { return files_; }
  // One-off happenings for the screen (SessionEvent).
  Stream<SessionEvent>& events() { return events_; }
  // PNG images of the host's screen asked for with a screenshot request.
  Stream<Bytes>& screenshots() { return screenshots_; }

 private:
  explicit SessionEngine(Params params);

  // ---- State helpers (session_engine.cc) ----
  void setPhase(SessionPhase p);
  void notify();
  std::string roleName() const { return std::string(toName(state_.role)); }
  IceConfig iceFromSignaling() const;
  void deriveKeys();
  bool stopped() const override { return disposed_ || isFinal(state_.phase); }
  // Builds the parts; they reach the engine through weak references to the
  // face each sees.
  void buildParts();
  template <typename Face>
  std::weak_ptr<Face> weakAs();

  // ---- The engine as its parts see it (session_engine.cc, session_ending.cc,
  // session_control.cc) ----
  std::shared_ptr<webrtc::PeerConnection> peerConnection() const override { return pc_; }
  void signalingFailed(const std::string& code) override;
  void peerLeft(const std::string& reason) override;
  std::shared_ptr<webrtc::DataChannel> statsChannel() const override { return statsChannel_; }
  std::shared_ptr<SessionCipher> sessionKey() const override { return cipher_; }
  void statsChanged() override { notify(); }
  void linkReported(const LinkEstimator::Feedback& feedback) override;
  bool controlReady() const override { return cipher_ && state_.controlOpen; }
  Task<void> sendCursor(std::int64_t serial, RemoteCursor cursor) override;
  const std::string& lastClipboardText() const override;
  void sendClipboard(std::string text) override;
  // Polls the clipboard when the rights and, on the client, its user allow it.
  void startClipboardSync();
  void storeState(const std::function<void(SessionState&)>& change) override { change(state_); }
  void mediaChanged() override { notify(); }
  Task<void> renegotiate() override { return peerLink_->renegotiate(); }
  void sendRecord(bool on) override;

  // ---- Peer connection (session_peer.cc) ----
  Task<void> createPeer();
  void onConnectionState(webrtc::PeerConnectionState state);
  void onConnected();
  void onDisconnected();
  void startControlWatch();
  void onTrackAdded(const webrtc::TrackEvent& event);
  void onTrackRemoved(const std::shared_ptr<webrtc::MediaTrack>& track);
  Task<void> restartIce();

  // ---- Channels (session_channels.cc) ----
  void keepChannel(const std::shared_ptr<webrtc::DataChannel>& channel);
  void wireChannels();
  void onControlState(webrtc::DataChannelState state);

  // ---- Control protocol (session_control.cc) ----
  // Every binary message of the control channel goes to the protocol.
  void onControlFrame(const Bytes& frame);
  // The control channel opened: the host describes itself, the client greets.
  void onControlOpened();

  // ---- The engine as the control protocol sees it (session_control.cc) ----
  std::string remotePeerId() const override;
  void updateState(const std::function<void(SessionState&)>& change) override;
  void publishEvent(SessionEvent event) override;
  void emitScreenshot(const Bytes& png) override;
  void notifyObservers() override { notify(); }
  void inputArriving() override { noteInteraction(); }
  void requestKeyFrame() override;
  // Raises on an engine built without an injector (client side: the host's
  // actions never run there).
  InputInjector& injector() override;
  // The engine's clipboard, or one that reads nothing and drops writes when
  // the engine has none.
  Clipboard& clipboard() override;
  SessionControlContext::DeviceTokenForLink deviceTokenForLink() const override;
  OnLinkedByPeer onLinkedByPeer() const override { return onLinkedByPeer_; }
  SessionCipher* sessionCipher() override { return cipher_.get(); }
  bool controlChannelOpen() const override;
  Task<void> sendControlFrame(Bytes frame) override;

  // ---- Ending (session_ending.cc) ----
  void fail(const std::string& reason);
  Task<void> cleanup();

  // Construction parameters.
  std::shared_ptr<CryptoService> crypto_;
  std::shared_ptr<InputInjector> injector_;
  std::string localId_;
  DeviceKeyPair keyPair_;
  std::string localName_;
  std::string localPlatform_;
  std::shared_ptr<SignalingClient> signaling_;
  std::shared_ptr<webrtc::WebRtcStack> stack_;
  std::shared_ptr<Clipboard> clipboard_;
  bool audioEnabled_;
  DeviceTokenForLink deviceTokenForLink_;
  std::function<void()> onLinkedByPeer_;
  IceConfig defaultIce_;
  std::optional<FileTransferService::Directories> fileDirectories_;

  // Observable state.
  SessionState state_;
  std::shared_ptr<FileTransferService> files_;
  // Input was sent or carried out: pace file data for a while.
  void noteInteraction();
  Subscription filesChanges_;
  Stream<SessionEvent> events_;
  Stream<Bytes> screenshots_;

  // Private state.
  IceConfig ice_;
  Bytes nonce_;
  Bytes remotePublicKey_;
  std::shared_ptr<SessionCipher> cipher_;
  std::shared_ptr<webrtc::PeerConnection> pc_;
  std::vector<Subscription> pcSubscriptions_;
  std::shared_ptr<webrtc::DataChannel> controlChannel_;
  std::shared_ptr<webrtc::DataChannel> filesChannel_;
  std::shared_ptr<webrtc::DataChannel> statsChannel_;
  std::shared_ptr<webrtc::DataChannel> wiredControl_;  // the control channel being listened to
  std::shared_ptr<webrtc::DataChannel> wiredStats_;    // the stats channel being listened to (client)
  Subscription statsSubscription_;
  std::vector<Subscription> controlSubscriptions_;
  bool ending_ = false;
  bool cleanedUp_ = false;
  bool disposed_ = false;
  // The control protocol; it reaches the engine as its context and is
  // disposed before the engine goes.
  std::shared_ptr<SessionControl> control_;
  std::unique_ptr<Clipboard> noClipboard_;

  // The parts, built by create() and never null afterwards.
  std::shared_ptr<PeerLink> peerLink_;
  std::shared_ptr<StatsFeed> statsFeed_;
  std::shared_ptr<CursorFeed> cursorFeed_;
  std::shared_ptr<ClipboardSync> clipboardSync_;
  std::shared_ptr<HostMedia> hostMedia_;
  std::shared_ptr<ClientMedia> clientMedia_;
  std::shared_ptr<SessionRecording> recording_;

  Timer reconnectTimer_;
  Timer controlWatchTimer_;
  // Ends the interactive pacing once no input came for kInteractiveWindow.
  Timer interactiveTimer_;
};

}  // namespace vx
