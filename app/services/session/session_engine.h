// SessionEngine: one remote session seen from one side. On the host it
// answers an accepted request, captures the selected monitor, streams it and
// executes the client's input; on the client it sends the request, waits for
// the answer, makes the WebRTC offer, shows the remote screen and sends
// input. It owns the peer connection, the "control", "files" and "stats"
// data channels, the session cipher and the FileTransferService; the
// signaling client, the injector, the WebRTC stack and the clipboard are
// shared.
//
// The class is split by concern over several files: construction, state and
// disposal (session_engine.cc), the two starts (session_client_start.cc,
// session_host_start.cc), signaling messages (session_signaling.cc), the peer
// connection and the phase table (session_peer.cc), data-channel wiring
// (session_channels.cc), the control protocol's feeding and forwarding
// (session_control.cc; the protocol itself is SessionControl, which reaches
// the engine through the private SessionControlLink), ending and
// clean-up (session_ending.cc), capture, quality, screens, camera and
// microphone (session_media.cc), statistics (session_stats.cc), cursor
// images (session_cursor.cc) and clipboard polling (session_clipboard.cc).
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

#include "base/completer.h"
#include "base/json.h"
#include "base/observable.h"
#include "base/stream.h"
#include "base/task.h"
#include "base/timer.h"
#include "base/date_time.h"
#include "app/models/device_key_pair.h"
#include "protocol/enums.h"
#include "protocol/control/screen_info.h"
#include "protocol/signaling/signaling_messages.h"
#include "app/services/desktop/clipboard.h"
#include "app/services/crypto/crypto_service.h"
#include "app/services/files/file_transfer_service.h"
#include "app/services/desktop/input_injector.h"
#include "protocol/control/chat_message.h"
#include "protocol/control/remote_cursor.h"
#include "protocol/stats/session_stats.h"
#include "app/services/session/session_event.h"
#include "app/services/session/session_stats_collector.h"
#include "app/services/signaling/signaling_client.h"
#include "app/services/webrtc/webrtc_stack.h"

namespace vx {

class SessionControl;
class SessionControlLink;

class SessionEngine : public Observable, public std::enable_shared_from_this<SessionEngine> {
 public:
  static constexpr Duration kAnswerLimit = std::chrono::seconds(65);
  static constexpr Duration kReconnectWindow = std::chrono::seconds(30);
  static constexpr Duration kControlWatch = std::chrono::seconds(3);
  static constexpr Duration kStatsPeriod = std::chrono::seconds(1);
  static constexpr Duration kCursorPeriod = std::chrono::milliseconds(50);
  static constexpr Duration kClipboardPeriod = std::chrono::seconds(2);
  // Clipboard text of this many characters or more is never sent.
  static constexpr std::size_t kClipboardLimit = 262144;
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
  void refuse(const IncomingMessage& incoming, const std::string& reason);
  // Ends the session: with notifyRemote the control message "end" (awaited)
  // and a "bye"; then phase ended and the whole clean-up. Does nothing once
  // ended or failed.
  Task<void> end(std::string reason, bool notifyRemote = true);
  void setViewOnly(bool value);
  // Client: whether this device's clipboard text is sent to the host. Off
  // until the user allows it for this session (the host could otherwise read
  // whatever the user copies); the host's own clipboard follows the rights
  // its user granted. Takes effect at once while connected.
  void setClipboardSharing(bool allowed);
  bool clipboardSharing() const { return clipboardSharing_; }
  // Releases everything; from then on the phase stays and nobody is told.
  void dispose();

  // ---- Media ----

  // Client: none on success, else "not_connected", "no_camera", "media_failed".
  Task<std::optional<std::string>> toggleCamera();
  // Client: none on success, else "not_connected", "no_microphone", "media_failed".
  Task<std::optional<std::string>> toggleMicrophone();
  // "not_allowed" without the record right, "no_video" without remote video,
  // otherwise "unsupported_platform": recording is not offered on Linux.
  Task<std::optional<std::string>> toggleRecording(std::string path);

  // ---- Media operations of the control protocol (host) ----

  // Switches the captured monitor: the injector maps input to it and a new
  // capture of its rectangle replaces the video track on every video sender
  // (no renegotiation). Ignores an index outside the list or equal to the
  // current one; a failed capture keeps the old monitor for both.
  Task<void> switchScreen(std::int64_t index);
  // Applies the mode's encoder parameters to every video encoding (the
  // stored `quality` is not changed here).
  Task<void> applyQuality(QualityMode mode);
  void setCurrentQuality(QualityMode mode) { quality_ = mode; }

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

  SessionRole role() const { return role_; }
  SessionPhase phase() const { return phase_; }
  const std::string& requestId() const { return requestId_; }
  const std::optional<RemotePeer>& remotePeer() const { return remotePeer_; }
  const std::vector<SessionRight>& rights() const { return rights_; }
  bool hasRight(SessionRight r) const;
  bool viewOnly() const { return viewOnly_; }
  bool controlDenied() const { return controlDenied_; }
  const std::optional<std::string>& errorCode() const { return errorCode_; }
  std::int64_t retryAfter() const { return retryAfter_; }
  const std::optional<std::string>& reason() const { return reason_; }
  const std::string& fingerprint() const { return fingerprint_; }
  const std::optional<DateTime>& startedAt() const { return startedAt_; }
  const std::optional<DateTime>& endedAt() const { return endedAt_; }
  bool controlOpen() const { return controlOpen_; }
  bool controlWatchExpired() const { return controlWatchExpired_; }
  bool canControl() const;
  bool controlUnavailable() const;
  std::chrono::microseconds elapsed() const;
  bool disposed() const { return disposed_; }

  const SessionStats& stats() const { return stats_; }
  const std::vector<ScreenInfo>& screens() const { return screens_; }
  std::int64_t screenIndex() const { return screenIndex_; }
  QualityMode quality() const { return quality_; }
  bool privacyOn() const;
  bool recording() const { return recording_; }
  bool remoteRecording() const;
  const std::vector<ChatMessage>& chatMessages() const;
  std::int64_t unreadChat() const;
  const std::optional<RemoteCursor>& remoteCursor() const;
  const std::string& remotePlatform() const;
  bool cameraOn() const { return cameraOn_; }
  bool micOn() const { return micOn_; }
  bool audioEnabled() const { return audioEnabled_; }
  // Client: the remote screen. Initialised with the peer connection.
  const std::shared_ptr<webrtc::VideoRenderer>& screenRenderer() const { return screenRenderer_; }
  // Host: the client's camera. Initialised on first use.
  const std::shared_ptr<webrtc::VideoRenderer>& cameraRenderer() const { return cameraRenderer_; }
  // The session's file service, once the files channel and the key exist.
  const std::shared_ptr<FileTransferService>& files() const { return files_; }
  // One-off happenings for the screen (SessionEvent).
  Stream<SessionEvent>& events() { return events_; }
  // PNG images of the host's screen asked for with a screenshot request.
  Stream<Bytes>& screenshots() { return screenshots_; }

 private:
  friend class SessionControlLink;

  explicit SessionEngine(Params params);

  // ---- State helpers (session_engine.cc) ----
  void setPhase(SessionPhase p);
  void notify();
  std::string roleName() const { return std::string(toName(role_)); }
  IceConfig iceFromSignaling() const;
  void deriveKeys();
  bool stopped() const { return disposed_ || isFinal(phase_); }
  // Client: the rights of `granted` that this side asked for. A host may
  // only narrow the request, never widen it.
  std::vector<SessionRight> withinRequest(const std::vector<SessionRight>& granted) const;

  // ---- Signaling (session_signaling.cc) ----
  void subscribeSignaling();
  void onSignalingMessage(const SignalingMessage& message);
  Task<void> onRemoteSdp(SdpDescription desc);
  Task<void> addRemoteCandidate(IceCandidate candidate);
  // Applies remote descriptions and candidates one after the other, in the
  // order they arrived (webrtcbin refuses a candidate while the description
  // before it is still being set, like a browser's operations chain).
  void chainRemoteOp(std::function<Task<void>()> op, std::string errorPrefix);
  Task<void> runRemoteOp(Completer<void> previous, Completer<void> done, std::function<Task<void>()> op,
                         std::string errorPrefix);
  void sendSdp(const webrtc::SessionDescription& d);
  void sendLocalCandidate(const IceCandidate& c);
  // Client: a fresh offer after the camera or microphone changed.
  Task<void> renegotiate();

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

  // ---- Ending (session_ending.cc) ----
  void fail(const std::string& reason);
  Task<void> cleanup();

  // ---- Media (session_media.cc) ----
  Task<void> captureScreen();
  std::optional<webrtc::CaptureRegion> regionOf(std::int64_t index) const;
  Task<void> applyQuality() { return applyQuality(quality_); }
  Task<std::optional<std::string>> toggleUserMedia(bool camera);
  Task<void> removeLocalMedia(std::shared_ptr<webrtc::RtpSender> sender, std::shared_ptr<webrtc::MediaStream> stream);

  // ---- Statistics (session_stats.cc) ----
  void startStats();
  Task<void> collectStats();

  // ---- Cursor (session_cursor.cc) ----
  void startCursorTimer(bool separateCursor);
  Task<void> sendCursorShape();

  // ---- Clipboard (session_clipboard.cc) ----
  void startClipboardSync();
  Task<void> pollClipboard();

  // Construction parameters.
  std::shared_ptr<CryptoService> crypto_;
  std::shared_ptr<InputInjector> injector_;
  std::string localId_;
  DeviceKeyPair keyPair_;
  std::string localName_;
  std::string localPlatform_;
  SessionRole role_;
  std::shared_ptr<SignalingClient> signaling_;
  std::shared_ptr<webrtc::WebRtcStack> stack_;
  std::shared_ptr<Clipboard> clipboard_;
  bool audioEnabled_;
  DeviceTokenForLink deviceTokenForLink_;
  std::function<void()> onLinkedByPeer_;
  IceConfig defaultIce_;
  std::optional<FileTransferService::Directories> fileDirectories_;

  // Observable state.
  SessionPhase phase_ = SessionPhase::idle;
  std::string requestId_;
  std::optional<RemotePeer> remotePeer_;
  std::vector<SessionRight> rights_;
  std::vector<SessionRight> requestedRights_;  // client: what "connect" asked for
  bool clipboardSharing_ = false;
  bool viewOnly_ = false;
  bool controlDenied_ = false;
  std::optional<std::string> errorCode_;
  std::int64_t retryAfter_ = 0;
  std::optional<std::string> reason_;
  std::string fingerprint_;
  std::optional<DateTime> startedAt_;
  std::optional<DateTime> endedAt_;
  bool controlOpen_ = false;
  bool controlWatchExpired_ = false;
  SessionStats stats_;
  std::vector<ScreenInfo> screens_;
  std::int64_t screenIndex_ = 0;
  QualityMode quality_ = QualityMode::balanced;
  bool recording_ = false;
  bool cameraOn_ = false;
  bool micOn_ = false;
  std::shared_ptr<webrtc::VideoRenderer> screenRenderer_;
  std::shared_ptr<webrtc::VideoRenderer> cameraRenderer_;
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
  std::vector<Subscription> controlSubscriptions_;
  Subscription signalingSub_;
  std::optional<Completer<AnswerMessage>> pendingAnswer_;
  bool renegotiating_ = false;
  // webrtcbin gathers during setLocalDescription, before the description is
  // sent; the peer drops candidates that precede its remote description, so
  // they wait here until this side's description has gone out.
  bool localDescriptionSent_ = false;
  std::vector<IceCandidate> heldCandidates_;
  std::optional<Completer<void>> remoteOpsTail_;  // completes when the latest remote operation has run
  bool ending_ = false;
  bool cleanedUp_ = false;
  bool disposed_ = false;
  // The control protocol and the engine as it sees it; the link outlives
  // the protocol's use of it (the protocol is disposed first).
  std::unique_ptr<SessionControlLink> controlLink_;
  std::shared_ptr<SessionControl> control_;

  std::shared_ptr<webrtc::MediaStream> captureStream_;
  // Streams replaced by a screen switch whose audio may still be on a sender.
  std::vector<std::shared_ptr<webrtc::MediaStream>> retiredCaptureStreams_;
  bool separateCursor_ = false;
  std::shared_ptr<webrtc::MediaStream> cameraStream_;
  std::shared_ptr<webrtc::RtpSender> cameraSender_;
  std::shared_ptr<webrtc::MediaStream> micStream_;
  std::shared_ptr<webrtc::RtpSender> micSender_;
  std::shared_ptr<webrtc::MediaStream> remoteCameraStream_;  // host: the client's camera
  bool remoteVideoShown_ = false;                             // client: a video track arrived

  SessionStatsCollector statsCollector_;
  std::int64_t cursorSerial_ = -1;
  bool cursorSending_ = false;
  bool clipboardPolling_ = false;

  Timer statsTimer_;
  Timer cursorTimer_;
  Timer clipboardTimer_;
  Timer reconnectTimer_;
  Timer controlWatchTimer_;
  // Ends the interactive pacing once no input came for kInteractiveWindow.
  Timer interactiveTimer_;
};

}  // namespace vx
