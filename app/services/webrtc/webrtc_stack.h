// SPDX-License-Identifier: GPL-3.0-or-later
// The WebRTC stack as the session engine sees it: peer connections, data
// channels, media streams and tracks, senders with encoding parameters,
// statistics and video renderers. The real implementation runs on GStreamer's
// webrtcbin; tests use a fake. Every call is made on the main loop and every
// event is delivered on the main loop (implementations hop from their own
// threads before emitting).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/webrtc/data_channel.h"
#include "app/services/webrtc/media_recorder.h"
#include "base/json.h"
#include "base/observable.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx::webrtc {

struct IceServer {
  std::vector<std::string> urls;
  std::string username;
  std::string credential;
};

struct PeerConnectionConfig {
  std::vector<IceServer> iceServers;
  std::string sdpSemantics = "unified-plan";
  std::string iceTransportPolicy = "all";  // or "relay"
  std::string bundlePolicy = "max-bundle";
};

struct SessionDescription {
  std::string type;  // "offer" or "answer"
  std::string sdp;
};

struct IceCandidate {
  std::string candidate;
  std::optional<std::string> sdpMid;
  std::optional<int> sdpMLineIndex;
};

enum class PeerConnectionState { newState, connecting, connected, disconnected, failed, closed };
// "new", "connecting", "connected", "disconnected", "failed", "closed".
const char* peerConnectionStateName(PeerConnectionState s);

enum class TrackKind { audio, video };

class MediaTrack {
 public:
  virtual ~MediaTrack() = default;
  virtual std::string id() const = 0;
  virtual TrackKind kind() const = 0;
  // Stops producing media; a stopped track cannot be restarted.
  virtual void stop() = 0;
};

class MediaStream {
 public:
  virtual ~MediaStream() = default;
  virtual std::string id() const = 0;
  virtual std::vector<std::shared_ptr<MediaTrack>> tracks() const = 0;
  // Releases the stream's resources (stops its tracks if still running).
  virtual void dispose() = 0;
};

struct RtpEncoding {
  std::optional<std::int64_t> maxBitrate;  // bit/s
  std::optional<std::int64_t> minBitrate;  // bit/s
  std::optional<double> maxFramerate;
  std::optional<double> scaleResolutionDownBy;
};

struct RtpParameters {
  std::vector<RtpEncoding> encodings;
};

class RtpSender {
 public:
  virtual ~RtpSender() = default;
  virtual std::shared_ptr<MediaTrack> track() const = 0;
  virtual RtpParameters parameters() const = 0;
  // Applies new encoding parameters without renegotiation.
  virtual Task<void> setParameters(RtpParameters p) = 0;
  // Puts another track of the same kind on this sender, without renegotiation.
  virtual Task<void> replaceTrack(std::shared_ptr<MediaTrack> track) = 0;
  // A video sender's next frame is a key frame (nothing for other senders).
  virtual void requestKeyFrame() {}
};

// One statistics report. `values` uses the standard report field names
// ("mimeType", "selectedCandidatePairId", "currentRoundTripTime",
// "framesDecoded", "frameWidth", "bytesReceived", "candidateType", ...),
// whatever names the underlying stack uses itself.
struct StatsReport {
  std::string id;
  std::string type;  // "codec", "transport", "candidate-pair", "inbound-rtp", ...
  Json values = Json::object();
};

struct TrackEvent {
  std::shared_ptr<MediaTrack> track;
  std::vector<std::shared_ptr<MediaStream>> streams;
};

class PeerConnection {
 public:
  virtual ~PeerConnection() = default;

  virtual Task<std::shared_ptr<DataChannel>> createDataChannel(const std::string& label, bool ordered) = 0;
  virtual Task<void> addRecvOnlyTransceiver(TrackKind kind) = 0;
  virtual Task<SessionDescription> createOffer() = 0;
  virtual Task<SessionDescription> createAnswer() = 0;
  virtual Task<void> setLocalDescription(SessionDescription d) = 0;
  virtual Task<void> setRemoteDescription(SessionDescription d) = 0;
  // Raises when the candidate cannot be added (e.g. no remote description yet).
  virtual Task<void> addCandidate(IceCandidate c) = 0;
  // Asks the stack to recover connectivity (ICE restart or its equivalent).
  virtual Task<void> restartIce() = 0;
  virtual Task<std::shared_ptr<RtpSender>> addTrack(std::shared_ptr<MediaTrack> track,
                                                    std::shared_ptr<MediaStream> stream) = 0;
  virtual Task<void> removeTrack(std::shared_ptr<RtpSender> sender) = 0;
  virtual std::vector<std::shared_ptr<RtpSender>> senders() const = 0;
  virtual Task<std::vector<StatsReport>> getStats() = 0;
  virtual Task<void> close() = 0;
  virtual PeerConnectionState connectionState() const = 0;

  // Local candidates as they are gathered.
  virtual Stream<IceCandidate>& iceCandidates() = 0;
  virtual Stream<PeerConnectionState>& connectionStates() = 0;
  // Data channels opened by the peer, announced with their label.
  virtual Stream<std::shared_ptr<DataChannel>>& dataChannels() = 0;
  virtual Stream<TrackEvent>& tracksAdded() = 0;
  virtual Stream<std::shared_ptr<MediaTrack>>& tracksRemoved() = 0;
};

// Where on the X screen a display capture reads from; absent = whole screen.
struct CaptureRegion {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct DisplayMediaOptions {
  int frameRate = 30;
  bool drawCursor = true;  // false when the cursor image is sent separately
  bool audio = false;
  std::optional<std::string> sourceId;
  std::optional<CaptureRegion> region;
};

struct UserMediaOptions {
  bool audio = false;
  bool video = false;
  int width = 640;
  int height = 480;
  int frameRate = 24;
};

struct DesktopSource {
  std::string id;
  std::string name;
};

// The pixels of one decoded frame, held where the stack put them (the
// decoder's output buffer, not a copy); alive as long as a reference is.
class PixelData {
 public:
  virtual ~PixelData() = default;
  virtual const std::uint8_t* data() const = 0;
  virtual std::size_t size() const = 0;  // stride * height
};

// Shows one video track; the interface draws its current frame.
struct VideoFrame {
  int width = 0;
  int height = 0;
  int stride = 0;                           // bytes per row
  std::shared_ptr<const PixelData> pixels;  // BGRx, 4 bytes a pixel
};

class VideoRenderer : public Observable {
 public:
  // Shows the first video track of stream; nullptr shows nothing.
  virtual void setStream(std::shared_ptr<MediaStream> stream) = 0;
  virtual int videoWidth() const = 0;
  virtual int videoHeight() const = 0;
  virtual std::optional<VideoFrame> currentFrame() const = 0;
  // Counts frames shown since creation (for statistics and tests).
  virtual std::uint64_t framesRendered() const = 0;
  virtual void dispose() = 0;
};

class WebRtcStack {
 public:
  virtual ~WebRtcStack() = default;
  virtual Task<std::shared_ptr<PeerConnection>> createPeerConnection(const PeerConnectionConfig& config) = 0;
  // Raises when the display cannot be captured.
  virtual Task<std::shared_ptr<MediaStream>> getDisplayMedia(const DisplayMediaOptions& options) = 0;
  virtual Task<std::shared_ptr<MediaStream>> getUserMedia(const UserMediaOptions& options) = 0;
  // Raises when no desktop capturer is available.
  virtual Task<std::vector<DesktopSource>> desktopSources() = 0;
  virtual std::shared_ptr<VideoRenderer> createVideoRenderer() = 0;
  // A recorder of the first video track of a received stream; null when the
  // stack cannot record it.
  virtual std::shared_ptr<MediaRecorder> createRecorder(const std::shared_ptr<MediaStream>& stream) {
    (void)stream;
    return nullptr;
  }
};

}  // namespace vx::webrtc
