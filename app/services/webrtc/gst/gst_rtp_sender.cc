// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_rtp_sender.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <gst/video/video.h>

#include "base/scheduler.h"

namespace vx::webrtc::gst {

namespace {

constexpr int kVideoPayloadType = 96;
constexpr int kAudioPayloadType = 111;
constexpr int kInitialKbps = 4000;
constexpr int kMaxX264Kbps = 2048000;
constexpr guint kMinQuantizer = 20;

// Rounds to the nearest even number and never below 2, since I420 stores its colour planes at half
// the width and height. For example, 1280 / 1.5 = 853.33 becomes 854.
int even(double v) { return std::max(2, static_cast<int>(std::lround(v / 2.0)) * 2); }

}  // namespace

// kind_ is read from track_, not from the parameter, which has already been moved from. This
// relies on track_ being declared before kind_.
GstRtpSender::GstRtpSender(GstElement* pipeline, GstElement* webrtcbin, std::shared_ptr<GstLocalTrack> track)
    : pipeline_(ElementRef::addRef(pipeline)),
      webrtcbin_(ElementRef::addRef(webrtcbin)),
      track_(std::move(track)),
      kind_(track_->kind()) {
  // Like a browser's sender: one encoding to read, change and give back.
  parameters_.encodings.emplace_back();
}

std::shared_ptr<GstRtpSender> GstRtpSender::attach(GstElement* pipeline, GstElement* webrtcbin,
                                                   std::shared_ptr<GstLocalTrack> track) {
  // These checks run before anything is built, so a rejected track leaves the pipeline untouched.
  if (!track) throw std::invalid_argument("addTrack: no track");
  if (track->stopped()) throw std::runtime_error("addTrack: the track is stopped");
  if (track->attached()) throw std::runtime_error("addTrack: the track is already on a sender");
  std::shared_ptr<GstRtpSender> s(new GstRtpSender(pipeline, webrtcbin, std::move(track)));
  s->build();
  return s;
}

GstRtpSender::~GstRtpSender() {
  // probeId_ stays 0 for audio, which has no counting probe.
  if (probeId_ && encoder_) {
    if (GstPad* pad = gst_element_get_static_pad(encoder_.get(), "src")) {
      gst_pad_remove_probe(pad, probeId_);
      gst_object_unref(pad);
    }
  }
}

void GstRtpSender::build() {
  GstBin* bin = GST_BIN(pipeline_.get());
  queue_ = makeElement("queue");
  // A leaky queue keeps capture and encoding on separate threads and drops
  // stale frames rather than building latency when the encoder falls behind.
  g_object_set(queue_.get(), "max-size-buffers", 2, "max-size-bytes", 0, "max-size-time", guint64{0}, nullptr);
  gst_util_set_object_arg(G_OBJECT(queue_.get()), "leaky", "downstream");
  if (kind_ == TrackKind::video) {
    // Frames over the rate limit are dropped before any pixel work, and the
    // colour conversion and the scaling happen in one pass.
    rate_ = makeElement("videorate");
    g_object_set(rate_.get(), "drop-only", TRUE, nullptr);
    convert_ = makeElement("videoconvertscale");
    caps_ = makeElement("capsfilter");
    encoder_ = makeElement("x264enc");
    // zerolatency: no B-frames, no look-ahead, sliced threads (a frame leaves
    // the encoder as soon as it is encoded).
    gst_util_set_object_arg(G_OBJECT(encoder_.get()), "tune", "zerolatency");
    gst_util_set_object_arg(G_OBJECT(encoder_.get()), "speed-preset", "ultrafast");
    const int fps = track_->format().frameRate > 0 ? track_->format().frameRate : 30;
    g_object_set(encoder_.get(), "key-int-max", static_cast<guint>(2 * fps), "bitrate", kInitialKbps, nullptr);
    // A floor under the quantizer: past it the rate control would spend the
    // whole bit rate polishing a picture that does not change (a still
    // screen's refresh frames: 140 kbit/s without it, 4 with it).
    g_object_set(encoder_.get(), "qp-min", kMinQuantizer, nullptr);
    payloader_ = makeElement("rtph264pay");
    g_object_set(payloader_.get(), "config-interval", -1, "pt", kVideoPayloadType, nullptr);
    applySize();
    for (auto* e : {queue_.get(), rate_.get(), convert_.get(), caps_.get(), encoder_.get(), payloader_.get()})
      gst_bin_add(bin, e);
    if (!gst_element_link_many(queue_.get(), rate_.get(), convert_.get(), caps_.get(), encoder_.get(), payloader_.get(),
                               nullptr))
      throw std::runtime_error("cannot link the video encoding branch");
    GstPad* src = gst_element_get_static_pad(encoder_.get(), "src");
    probeId_ = gst_pad_add_probe(
        src, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
          (*static_cast<std::shared_ptr<Counters>*>(data))->frames.fetch_add(1, std::memory_order_relaxed);
          return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<Counters>(counters_),
        [](gpointer data) { delete static_cast<std::shared_ptr<Counters>*>(data); });
    // The encoder keeps a key-frame request to itself; the screen's change
    // gate upstream must hear of it too, or the key frame waits for the
    // next frame it lets through.
    gst_pad_add_probe(
        src, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer encoder) -> GstPadProbeReturn {
          GstEvent* e = GST_PAD_PROBE_INFO_EVENT(info);
          if (!e || !(GST_EVENT_TYPE(e) == GST_EVENT_CUSTOM_UPSTREAM && gst_video_event_is_force_key_unit(e)))
            return GST_PAD_PROBE_OK;
          if (GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(encoder), "sink")) {
            gst_pad_push_event(sink, gst_event_copy(e));
            gst_object_unref(sink);
          }
          return GST_PAD_PROBE_OK;
        },
        encoder_.get(), nullptr);
    gst_object_unref(src);
  } else {
    convert_ = makeElement("audioconvert");
    rate_ = makeElement("audioresample");
    encoder_ = makeElement("opusenc");
    payloader_ = makeElement("rtpopuspay");
    g_object_set(payloader_.get(), "pt", kAudioPayloadType, nullptr);
    for (auto* e : {queue_.get(), convert_.get(), rate_.get(), encoder_.get(), payloader_.get()}) gst_bin_add(bin, e);
    if (!gst_element_link_many(queue_.get(), convert_.get(), rate_.get(), encoder_.get(), payloader_.get(), nullptr))
      throw std::runtime_error("cannot link the audio encoding branch");
  }

  sinkPad_ = PadRef::adopt(gst_element_request_pad_simple(webrtcbin_.get(), "sink_%u"));
  if (!sinkPad_) throw std::runtime_error("webrtcbin refused a sink pad");
  GstWebRTCRTPTransceiver* t = nullptr;
  g_object_get(sinkPad_.get(), "transceiver", &t, nullptr);
  transceiver_ = GObjectPtr<GstWebRTCRTPTransceiver>::adopt(t);
  // Retransmissions keep the picture whole when other traffic shares the path.
  if (transceiver_ && kind_ == TrackKind::video) g_object_set(transceiver_.get(), "do-nack", TRUE, nullptr);
  GstPad* paySrc = gst_element_get_static_pad(payloader_.get(), "src");
  const GstPadLinkReturn linked = gst_pad_link(paySrc, sinkPad_.get());
  gst_object_unref(paySrc);
  if (linked != GST_PAD_LINK_OK) throw std::runtime_error("cannot link the payloader to webrtcbin");

  // Flushes sent into the queue stop at its output: the encoder and
  // webrtcbin keep their state across a source swap.
  GstPad* queueSrc = gst_element_get_static_pad(queue_.get(), "src");
  flushProbe_ = gst_pad_add_probe(
      queueSrc, GST_PAD_PROBE_TYPE_EVENT_FLUSH,
      [](GstPad*, GstPadProbeInfo*, gpointer) -> GstPadProbeReturn { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
  gst_object_unref(queueSrc);
  // A serialized query (the source's allocation query after a format change)
  // waits in the queue until the queue's own thread has passed it on; while
  // webrtcbin holds that thread (no DTLS yet, a peer that never connects) the
  // capture thread would wait for good, and so would any state change of the
  // source. The sources need no downstream allocation: answer no at once.
  GstPad* queueSink = gst_element_get_static_pad(queue_.get(), "sink");
  gst_pad_add_probe(
      queueSink, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
      [](GstPad*, GstPadProbeInfo* info, gpointer) -> GstPadProbeReturn {
        GstQuery* q = GST_PAD_PROBE_INFO_QUERY(info);
        return q && GST_QUERY_IS_SERIALIZED(q) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
      },
      nullptr, nullptr);
  gst_object_unref(queueSink);
  for (auto* e : {payloader_.get(), encoder_.get(), caps_.get(), convert_.get(), rate_.get(), queue_.get()})
    if (e) gst_element_sync_state_with_parent(e);
  linkSource();
}

// Flush start discards the queued buffers and flush stop lets the queue accept data again. FALSE
// keeps the running time, so timestamps after the flush continue on the same timeline. The probe
// set in build drops both events at the queue's output.
void GstRtpSender::flushQueue() {
  GstPad* sink = gst_element_get_static_pad(queue_.get(), "sink");
  gst_pad_send_event(sink, gst_event_new_flush_start());
  gst_pad_send_event(sink, gst_event_new_flush_stop(FALSE));
  gst_object_unref(sink);
}

bool GstRtpSender::owns(GstObject* object) const {
  if (!object) return false;
  if (object == GST_OBJECT(queue_.get())) return true;
  // An error usually names an element inside the source bin, hence the ancestor test. After a
  // swap, the previous source no longer matches.
  return gst_object_has_as_ancestor(object, GST_OBJECT(track_->source())) || object == GST_OBJECT(track_->source());
}

bool GstRtpSender::recover() {
  // Three restarts are allowed and the fourth call returns false. Calls on a detached sender or a
  // stopped track do not use up an attempt, and only swapSource resets the count.
  if (detached_ || track_->stopped() || ++recoveries_ > 3) return false;
  GstElement* src = track_->source();
  // The source is stopped before the flush, so it cannot push old data into the emptied queue.
  gst_element_set_state(src, GST_STATE_NULL);
  flushQueue();
  gst_element_sync_state_with_parent(src);
  return true;
}

void GstRtpSender::linkSource() {
  GstElement* src = track_->source();
  // Linking needs both elements in the same bin, and syncing the state needs a parent, so the
  // source is added first.
  gst_bin_add(GST_BIN(pipeline_.get()), src);
  if (!gst_element_link(src, queue_.get())) throw std::runtime_error("cannot link the track's source");
  gst_element_sync_state_with_parent(src);
  track_->setAttached(true);
}

void GstRtpSender::unlinkSource() {
  GstElement* src = track_->source();
  // The lock keeps a state change of the pipeline from restarting the source while it is being
  // taken out. It must reach NULL before the unlink, or it would push into an unlinked pad and
  // raise an error.
  gst_element_set_locked_state(src, TRUE);
  gst_element_set_state(src, GST_STATE_NULL);
  gst_element_unlink(src, queue_.get());
  gst_bin_remove(GST_BIN(pipeline_.get()), src);
  // Back to a free-standing bin: a later sender may start it again.
  if (!track_->stopped()) gst_element_set_locked_state(src, FALSE);
  track_->setAttached(false);
}

// Sets the encoded size from the track's format divided by scale_: 1920x1080 at 1.5 gives
// 1280x720. Audio has no capsfilter, so the call does nothing there. The fixed 1:1 pixel aspect
// ratio rules out non-square pixels as a way to meet the size.
void GstRtpSender::applySize() {
  if (!caps_) return;
  const auto& f = track_->format();
  const int w = even(f.width / scale_);
  const int h = even(f.height / scale_);
  CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, w, "height",
                                   G_TYPE_INT, h, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr));
  g_object_set(caps_.get(), "caps", caps.get(), nullptr);
}

void GstRtpSender::apply(const RtpParameters& p) {
  // Every encoding is checked before anything is stored or set, so a throw leaves the sender as it
  // was.
  for (const auto& e : p.encodings) {
    if (e.maxBitrate && *e.maxBitrate <= 0) throw std::invalid_argument("maxBitrate must be positive");
    if (e.maxFramerate && *e.maxFramerate <= 0) throw std::invalid_argument("maxFramerate must be positive");
    if (e.scaleResolutionDownBy && *e.scaleResolutionDownBy < 1.0)
      throw std::invalid_argument("scaleResolutionDownBy must be at least 1");
  }
  parameters_ = p;
  // For audio the parameters are stored and can be read back, but they change no element.
  if (kind_ != TrackKind::video || p.encodings.empty()) return;
  // One encoder per sender: the first encoding drives it.
  const RtpEncoding& e = p.encodings.front();
  // Converts bits to kilobits per second, with minBitrate raising the target if it is higher: a
  // maximum of 2500000 and a minimum of 3000000 give 3000. A maximum of 500 divides to 0 and is
  // clamped to 1. Without maxBitrate the encoder keeps its current rate.
  if (e.maxBitrate) {
    std::int64_t kbps = *e.maxBitrate / 1000;
    if (e.minBitrate) kbps = std::max<std::int64_t>(kbps, *e.minBitrate / 1000);
    kbps = std::clamp<std::int64_t>(kbps, 1, kMaxX264Kbps);
    g_object_set(encoder_.get(), "bitrate", static_cast<guint>(kbps), nullptr);
  }
  if (e.maxFramerate) {
    // Rounds to whole frames with a floor of 1, so 0.4 still lets one frame per second through.
    maxRate_ = std::max(1, static_cast<int>(std::lround(*e.maxFramerate)));
    g_object_set(rate_.get(), "max-rate", maxRate_, nullptr);
    // A screen captured at 30 frames per second stays at 30 whatever the
    // limit: the capture itself runs at the rate asked for.
    track_->followFrameRate(maxRate_);
  }
  // Unlike the two limits above, a missing scale falls back to 1.0 and so undoes an earlier
  // reduction. Comparing first avoids renegotiating the caps for an unchanged size.
  const double scale = e.scaleResolutionDownBy.value_or(1.0);
  if (scale != scale_) {
    scale_ = scale;
    applySize();
  }
}

Task<void> GstRtpSender::setParameters(RtpParameters p) {
  if (detached_) throw std::runtime_error("setParameters: the sender was removed");
  apply(p);
  co_return;
}

void GstRtpSender::swapSource(std::shared_ptr<GstLocalTrack> track) {
  if (!track) throw std::invalid_argument("replaceTrack: no track");
  // Has to precede the attached check, which would reject the sender's own current track.
  if (track == track_) return;
  if (track->kind() != kind_) throw std::invalid_argument("replaceTrack: the track is of another kind");
  if (track->stopped()) throw std::runtime_error("replaceTrack: the track is stopped");
  if (track->attached()) throw std::runtime_error("replaceTrack: the track is already on a sender");
  // Everything that can reject the new track lies above, so a refusal leaves the old source
  // running. The old source leaves before the flush, and the new size is set before the new source
  // starts.
  unlinkSource();
  flushQueue();
  track_ = std::move(track);
  // The new source gets its own three restarts and inherits the last frame-rate limit.
  recoveries_ = 0;
  if (maxRate_ > 0) track_->followFrameRate(maxRate_);
  applySize();
  linkSource();
}

Task<void> GstRtpSender::replaceTrack(std::shared_ptr<MediaTrack> track) {
  if (detached_) throw std::runtime_error("replaceTrack: the sender was removed");
  // The cast also yields null for a null track, so both cases end in the same exception.
  auto local = std::dynamic_pointer_cast<GstLocalTrack>(track);
  if (!local) throw std::invalid_argument("replaceTrack: not a local track of this stack");
  swapSource(std::move(local));
  co_return;
}

void GstRtpSender::detach(bool heldByWebrtc) {
  if (detached_) return;
  detached_ = true;
  unlinkSource();
  // While webrtcbin holds the queue's thread (before DTLS is up) the branch
  // cannot stop: flushing through our pad of webrtcbin lets that push return.
  // The flush ends before the pad goes: the path behind it is shared.
  const bool flush = heldByWebrtc && sinkPad_;
  if (flush) gst_pad_send_event(sinkPad_.get(), gst_event_new_flush_start());
  GstBin* bin = GST_BIN(pipeline_.get());
  for (auto* e : {queue_.get(), rate_.get(), convert_.get(), caps_.get(), encoder_.get(), payloader_.get()}) {
    if (!e) continue;
    gst_element_set_locked_state(e, TRUE);
    gst_element_set_state(e, GST_STATE_NULL);
  }
  if (flush) gst_pad_send_event(sinkPad_.get(), gst_event_new_flush_stop(FALSE));
  if (sinkPad_) gst_element_release_request_pad(webrtcbin_.get(), sinkPad_.get());
  if (transceiver_)
    g_object_set(transceiver_.get(), "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE, nullptr);
  for (auto* e : {queue_.get(), rate_.get(), convert_.get(), caps_.get(), encoder_.get(), payloader_.get()})
    if (e) gst_bin_remove(bin, e);
}

void GstRtpSender::setPayloadType(int pt) {
  if (payloader_) g_object_set(payloader_.get(), "pt", static_cast<guint>(pt), nullptr);
}

int GstRtpSender::payloadType() const {
  guint pt = 0;
  if (payloader_) g_object_get(payloader_.get(), "pt", &pt, nullptr);
  return static_cast<int>(pt);
}

MediaFacts GstRtpSender::facts() {
  MediaFacts f;
  f.outbound = true;
  f.kind = kind_;
  f.payloadType = payloadType();
  f.mimeType = kind_ == TrackKind::video ? "video/H264" : "audio/opus";
  if (GstPad* src = payloader_ ? gst_element_get_static_pad(payloader_.get(), "src") : nullptr) {
    // The SSRC appears in the payloader's caps only once they are negotiated; until then it is
    // left unset.
    if (GstCaps* caps = gst_pad_get_current_caps(src)) {
      guint ssrc = 0;
      if (gst_structure_get_uint(gst_caps_get_structure(caps, 0), "ssrc", &ssrc)) f.ssrc = ssrc;
      gst_caps_unref(caps);
    }
    gst_object_unref(src);
  }
  if (kind_ != TrackKind::video) return f;
  f.frames = counters_->frames.load(std::memory_order_relaxed);
  // Read at the encoder's input, so this is the size after scaling, not the captured one.
  if (GstPad* sink = gst_element_get_static_pad(encoder_.get(), "sink")) {
    if (GstCaps* caps = gst_pad_get_current_caps(sink)) {
      const GstStructure* s = gst_caps_get_structure(caps, 0);
      gst_structure_get_int(s, "width", &f.width);
      gst_structure_get_int(s, "height", &f.height);
      gst_caps_unref(caps);
    }
    gst_object_unref(sink);
  }
  const std::int64_t now = nowMonotonicMicros();
  // The first reading only sets the baseline, so no rate is reported yet. Later readings need at
  // least 500000 microseconds between samples: 45 frames in 1500000 give 30. Earlier calls repeat
  // the last rate and keep the baseline.
  if (fpsSampleMicros_ == 0) {
    fpsSampleMicros_ = now;
    fpsSampleFrames_ = f.frames;
  } else if (now - fpsSampleMicros_ >= 500000) {
    fps_ = static_cast<double>(f.frames - fpsSampleFrames_) * 1e6 / static_cast<double>(now - fpsSampleMicros_);
    fpsSampleMicros_ = now;
    fpsSampleFrames_ = f.frames;
  }
  f.framesPerSecond = fps_;
  return f;
}

void GstRtpSender::requestKeyFrame() {
  if (kind_ != TrackKind::video || !encoder_) return;
  // Sent up into the encoder from its source pad, as a peer's key-frame
  // request arrives: the probe there lets the screen's change gate know.
  if (GstPad* src = gst_element_get_static_pad(encoder_.get(), "src")) {
    gst_pad_send_event(src, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    gst_object_unref(src);
  }
}

}  // namespace vx::webrtc::gst
