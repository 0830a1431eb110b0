// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_peer_connection.h"

#include <gst/sdp/sdp.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <stdexcept>

#include "app/services/webrtc/gst/gst_media_stream.h"
#include "app/services/webrtc/gst/gst_remote_track.h"
#include "app/services/webrtc/gst/gst_sdp_tools.h"
#include "app/services/webrtc/gst/gst_stats_mapper.h"
#include "app/services/webrtc/gst/gst_thread_hop.h"
#include "base/log.h"

namespace vx::webrtc::gst {

namespace {

using Self = GstPeerConnection;

// Runs a webrtcbin in a pipeline of its own and presents it as a peer connection made of
// coroutines and event streams. Signals from webrtcbin may fire on its own threads, so the
// handlers hold only a weak reference and hop to the main loop, where the on...() methods change
// the members and emit events. Requests go the other way: an action signal carries a promise, and
// the coroutine suspends until the reply comes. The reported state combines webrtcbin's own with
// that of the link watch. After close() sets closed_, hops still queued are ignored and new
// requests throw.
PeerConnectionState mapState(GstWebRTCPeerConnectionState s) {
  switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
      return PeerConnectionState::newState;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
      return PeerConnectionState::connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
      return PeerConnectionState::connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
      return PeerConnectionState::disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
      return PeerConnectionState::failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
      return PeerConnectionState::closed;
  }
  // The switch has no default, so a value outside the listed ones ends up here and is reported as
  // failed.
  return PeerConnectionState::failed;
}

GstWebRTCSDPType sdpType(const std::string& type) {
  if (type == "offer") return GST_WEBRTC_SDP_TYPE_OFFER;
  if (type == "answer") return GST_WEBRTC_SDP_TYPE_ANSWER;
  if (type == "pranswer") return GST_WEBRTC_SDP_TYPE_PRANSWER;
  if (type == "rollback") return GST_WEBRTC_SDP_TYPE_ROLLBACK;
  throw std::invalid_argument("unknown session description type: " + type);
}

// "stun:host:port" -> "stun://host:port"; credentials go into TURN URLs,
// percent-escaped, and never into a log line.
std::string iceUrl(const std::string& url, const IceServer& server) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  std::string rest = url.substr(colon + 1);
  if (rest.rfind("//", 0) == 0) rest = rest.substr(2);
  if (scheme == "stun" || scheme == "stuns") return scheme + "://" + rest;
  if (scheme == "turn" || scheme == "turns") {
    GCharPtr user(g_uri_escape_string(server.username.c_str(), nullptr, FALSE));
    GCharPtr pass(g_uri_escape_string(server.credential.c_str(), nullptr, FALSE));
    return scheme + "://" + user.get() + ":" + pass.get() + "@" + rest;
  }
  return {};
}

}  // namespace

bool GstPeerConnection::hasNonLoopbackInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // unknown: let libnice decide
  bool found = false;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // getifaddrs() may list an interface with a null address, so that test must come before
    // sa_family is read below.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING))
      continue;
    // Entries of other families, such as link-layer ones, do not count: an interface that is up
    // but has no IP address leaves found false.
    if (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6) found = true;
  }
  freeifaddrs(list);
  return found;
}

// Construction takes two steps because start() calls shared_from_this(), which works only once a
// shared_ptr owns the object. If start() throws, that pointer is dropped and the destructor's
// shutDown() takes down whatever was already built.
std::shared_ptr<GstPeerConnection> GstPeerConnection::create(const PeerConnectionConfig& config) {
  std::shared_ptr<GstPeerConnection> pc(new GstPeerConnection());
  pc->start(config);
  return pc;
}

// Covers a connection dropped without close(). After close() the pipeline is already gone and this
// does nothing; either way the destructor itself emits no closed state.
GstPeerConnection::~GstPeerConnection() { shutDown(); }

// The policies, ICE servers and signal handlers are set before the pipeline goes to PLAYING, so
// that webrtcbin starts with its configuration complete and its first signals find a handler.
void GstPeerConnection::start(const PeerConnectionConfig& config) {
  pipeline_ = ElementRef::adopt(gst_pipeline_new(nullptr));
  webrtc_ = makeElement("webrtcbin");
  gst_bin_add(GST_BIN(pipeline_.get()), webrtc_.get());
  // The policy is set by its name, and a configured value other than "balanced" or "max-compat"
  // falls back to "max-bundle".
  gst_util_set_object_arg(G_OBJECT(webrtc_.get()), "bundle-policy",
                          config.bundlePolicy == "balanced"     ? "balanced"
                          : config.bundlePolicy == "max-compat" ? "max-compat"
                                                                : "max-bundle");
  g_object_set(webrtc_.get(), "ice-transport-policy",
               config.iceTransportPolicy == "relay" ? GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY
                                                    : GST_WEBRTC_ICE_TRANSPORT_POLICY_ALL,
               nullptr);
  applyIceServers(config);

  // libnice gathers nothing on a host whose only interface is loopback, and
  // the connection then never starts. Loopback is added only then: with a
  // real interface up it would merely add a useless candidate to every offer.
  if (!hasNonLoopbackInterface()) {
    GstWebRTCICE* agent = nullptr;
    g_object_get(webrtc_.get(), "ice-agent", &agent, nullptr);
    if (agent) {
      gboolean added = FALSE;
      g_signal_emit_by_name(agent, "add-local-ip-address", "127.0.0.1", &added);
      gst_object_unref(agent);
    }
  }

  connectSignals();
  GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline_.get()));
  busWatch_ = gst_bus_add_watch_full(
      bus, G_PRIORITY_DEFAULT,
      [](GstBus*, GstMessage* msg, gpointer data) -> gboolean {
        // A sender that owns the failing element gets the first chance to recover from the error.
        // Only when none does is the error logged as a pipeline error. The watch stays installed
        // in both cases, so later errors are handled too.
        if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
          // The bus watch runs on the main loop.
          if (auto self = weakFrom<Self>(data).lock())
            for (auto& s : self->senders_)
              if (s->owns(GST_MESSAGE_SRC(msg)) && s->recover()) {
                log(LogLevel::kWarning, "webrtc: capture restarted after a streaming error");
                return G_SOURCE_CONTINUE;
              }
          // gst_message_parse_error() allocates both the error and the debug text; the two holders
          // below free them, and either may be null.
          GError* raw = nullptr;
          gchar* rawDebug = nullptr;
          gst_message_parse_error(msg, &raw, &rawDebug);
          ErrorPtr error(raw);
          GCharPtr debug(rawDebug);
          log(LogLevel::kWarning, std::string("webrtc pipeline error: ") + (error ? error->message : "unknown") + " (" +
                                      GST_OBJECT_NAME(GST_MESSAGE_SRC(msg)) + ": " + (debug ? debug.get() : "") + ")");
        }
        return G_SOURCE_CONTINUE;
      },
      newWeakData(shared_from_this()), deleteWeakDataPlain<Self>);
  // The watch keeps the bus alive by itself, so the reference obtained above can go.
  gst_object_unref(bus);
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    throw std::runtime_error("cannot start the webrtc pipeline");
}

void GstPeerConnection::applyIceServers(const PeerConnectionConfig& config) {
  bool stunSet = false;
  for (const auto& server : config.iceServers) {
    for (const auto& url : server.urls) {
      const std::string u = iceUrl(url, server);
      // The prefix test also matches "stuns", and the one below "turns". An empty string from
      // iceUrl() matches neither.
      if (u.rfind("stun", 0) == 0) {
        // webrtcbin takes one STUN server; the first one listed wins.
        if (!stunSet) g_object_set(webrtc_.get(), "stun-server", u.c_str(), nullptr);
        stunSet = true;
      } else if (u.rfind("turn", 0) == 0) {
        gboolean ok = FALSE;
        g_signal_emit_by_name(webrtc_.get(), "add-turn-server", u.c_str(), &ok);
        if (!ok) log(LogLevel::kWarning, "webrtc: a TURN server was refused");
      }
    }
  }
}

// The unary plus turns each captureless lambda into the plain function pointer that G_CALLBACK
// needs, so all context has to come through data. The returned handler ids are kept for
// disconnectSignals().
void GstPeerConnection::connectSignals() {
  auto self = shared_from_this();
  gpointer w = webrtc_.get();
  handlers_.push_back(
      connectWeak(w, "on-ice-candidate", G_CALLBACK(+[](GstElement*, guint mline, gchar* candidate, gpointer data) {
                    // The C string belongs to the signal emission, while the hop runs later, so
                    // the text is copied first.
                    std::string text = candidate ? candidate : "";
                    hopToMain(weakFrom<Self>(data),
                              [mline, text](Self& pc) { pc.onLocalCandidate(static_cast<int>(mline), text); });
                  }),
                  self));
  handlers_.push_back(connectWeak(w, "notify::connection-state",
                                  G_CALLBACK(+[](GObject* obj, GParamSpec*, gpointer data) {
                                    // The state is read here and carried by value, so the main
                                    // loop handles the state seen at this notification even if
                                    // webrtcbin has moved on by then.
                                    GstWebRTCPeerConnectionState s{};
                                    g_object_get(obj, "connection-state", &s, nullptr);
                                    hopToMain(weakFrom<Self>(data), [s](Self& pc) { pc.onConnectionState(s); });
                                  }),
                                  self));
  handlers_.push_back(
      connectWeak(w, "on-data-channel", G_CALLBACK(+[](GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
                    // Wrapped here, on the streaming thread, before this signal returns:
                    // the peer may send as soon as the channel opens, and a message that
                    // arrives before the wrapper listens would be lost. Its messages hop
                    // to the main loop behind this announcement.
                    auto wrapped = GstDataChannel::wrap(channel);
                    hopToMain(weakFrom<Self>(data), [wrapped](Self& pc) { pc.onRemoteDataChannel(wrapped); });
                  }),
                  self));
  handlers_.push_back(connectWeak(w, "pad-added", G_CALLBACK(+[](GstElement* bin, GstPad* pad, gpointer data) {
                                    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
                                    try {
                                      // The pipeline is found through the bin's parent rather than
                                      // pipeline_, since this handler may run off the main thread
                                      // while shutDown() resets that member. A bin without a
                                      // parent gives no chain, and the pad is ignored.
                                      GstElement* pipeline = GST_ELEMENT(GST_ELEMENT_PARENT(bin));
                                      auto chain = pipeline ? GstReceiveChain::build(pipeline, pad) : nullptr;
                                      if (!chain) return;
                                      // The lambda shares ownership of the chain, which keeps it
                                      // alive until the main loop stores it in remotes_.
                                      hopToMain(weakFrom<Self>(data), [chain](Self& pc) { pc.onRemoteChain(chain); });
                                    } catch (const std::exception& e) {
                                      // An exception must not unwind through GStreamer's C frames,
                                      // so its text is copied and logged from the main loop.
                                      std::string what = e.what();
                                      hopToMain(weakFrom<Self>(data), [what](Self&) {
                                        log("webrtc: cannot decode received media: " + what);
                                      });
                                    }
                                  }),
                                  self));
  handlers_.push_back(connectWeak(w, "pad-removed", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                                    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
                                    // Only the address travels, as a key that is never
                                    // dereferenced, because the pad may be gone when the hop runs.
                                    // It matches the key onRemoteChain() made from chain->pad().
                                    const auto key = reinterpret_cast<std::uintptr_t>(pad);
                                    hopToMain(weakFrom<Self>(data), [key](Self& pc) { pc.onPadRemoved(key); });
                                  }),
                                  self));
}

// Needs webrtc_ to be valid, so shutDown() calls it before resetting that member. The connected
// check avoids GLib's warning about an unknown handler id.
void GstPeerConnection::disconnectSignals() {
  for (gulong id : handlers_)
    if (g_signal_handler_is_connected(webrtc_.get(), id)) g_signal_handler_disconnect(webrtc_.get(), id);
  handlers_.clear();
}

// The order matters. The link watch goes first, because its destructor stops the timer and removes
// its probes while the elements still exist. The handlers go next, so that the state change to
// NULL cannot announce removed pads or new states. Then waiting requests are failed, channels are
// marked closed, and the element references are dropped last. A null pipeline_ marks the work as
// done, which makes a second call harmless.
void GstPeerConnection::shutDown() {
  if (!pipeline_) return;
  linkWatch_.reset();
  disconnectSignals();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  if (busWatch_) g_source_remove(busWatch_);
  busWatch_ = 0;
  promises_->failAll("the peer connection was closed");
  // The list holds weak references, so a channel that its users have already released is skipped.
  for (auto& weak : channels_)
    if (auto c = weak.lock()) c->markClosed();
  channels_.clear();
  // Clearing the attached mark frees a local track to be carried by a sender of another peer
  // connection.
  for (auto& s : senders_)
    if (auto t = std::dynamic_pointer_cast<GstLocalTrack>(s->track())) t->setAttached(false);
  senders_.clear();
  remotes_.clear();
  webrtc_.reset();
  pipeline_.reset();
}

// shutDown() resets webrtc_, so a request made after close() would emit signals on a null object.
// Methods that use webrtc_ on behalf of a caller run this check first; what becomes the prefix of
// the error text.
void GstPeerConnection::ensureOpen(const char* what) const {
  if (closed_) throw std::runtime_error(std::string(what) + ": the peer connection is closed");
}

Task<std::shared_ptr<DataChannel>> GstPeerConnection::createDataChannel(const std::string& label, bool ordered) {
  ensureOpen("createDataChannel");
  StructurePtr options(gst_structure_new("config", "ordered", G_TYPE_BOOLEAN, ordered ? TRUE : FALSE, nullptr));
  GstWebRTCDataChannel* raw = nullptr;
  g_signal_emit_by_name(webrtc_.get(), "create-data-channel", label.c_str(), options.get(), &raw);
  if (!raw) throw std::runtime_error("webrtcbin refused the data channel " + label);
  auto owned = GObjectPtr<GstWebRTCDataChannel>::adopt(raw);
  auto channel = GstDataChannel::wrap(owned.get());
  channels_.push_back(channel);
  co_return channel;
}

Task<void> GstPeerConnection::addRecvOnlyTransceiver(TrackKind kind) {
  ensureOpen("addRecvOnlyTransceiver");
  // H.264 with packetization-mode 1 and no profile-level-id: pinning a
  // profile makes a webrtcbin answerer whose encoder picked another profile
  // answer the video inactive.
  CapsPtr caps(gst_caps_from_string(
      kind == TrackKind::video
          ? "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000,packetization-mode=(string)1"
          : "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2"));
  GstWebRTCRTPTransceiver* raw = nullptr;
  g_signal_emit_by_name(webrtc_.get(), "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps.get(),
                        &raw);
  if (!raw) throw std::runtime_error("webrtcbin refused the transceiver");
  auto transceiver = GObjectPtr<GstWebRTCRTPTransceiver>::adopt(raw);
  // Lets the receiver ask for lost video packets again; audio stays without retransmission
  // requests.
  if (kind == TrackKind::video) g_object_set(transceiver.get(), "do-nack", TRUE, nullptr);
  co_return;
}

// Serves offers and answers alike: signal names the action and field the entry of the reply that
// holds the result. Both pointers are used after the coroutine has suspended, so they must outlive
// it, as the string literals passed below do; type is taken by value for the same reason.
Task<SessionDescription> GstPeerConnection::createDescription(const char* signal, const char* field, std::string type) {
  ensureOpen(signal);
  // Holds the object alive while the coroutine is suspended, even if every outside owner lets go
  // meanwhile.
  auto self = shared_from_this();
  auto pending = promises_->make(signal);
  g_signal_emit_by_name(webrtc_.get(), signal, nullptr, pending.promise.get());
  // This side's reference is dropped before suspending, so that the waiting coroutine does not
  // prolong the promise's life.
  pending.promise.reset();
  auto reply = co_await pending.reply;
  GstWebRTCSessionDescription* raw = nullptr;
  // A missing reply, a reply without the field and a null description all end in the same
  // exception. On success gst_structure_get() hands out a copy, which desc frees.
  if (!reply || !gst_structure_get(reply.get(), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &raw, nullptr) || !raw)
    throw std::runtime_error(std::string(signal) + " gave no description");
  SessionDescriptionPtr desc(raw);
  GCharPtr text(gst_sdp_message_as_text(desc->sdp));
  co_return SessionDescription{type, text.get()};
}

Task<SessionDescription> GstPeerConnection::createOffer() {
  return createDescription("create-offer", "offer", "offer");
}

Task<SessionDescription> GstPeerConnection::createAnswer() {
  return createDescription("create-answer", "answer", "answer");
}

// Does the common work for local and remote descriptions: parses the text, emits the signal and
// completes once webrtcbin has replied. Text that does not parse is refused before webrtcbin sees
// it.
Task<void> GstPeerConnection::setDescription(const char* signal, SessionDescription d) {
  ensureOpen(signal);
  auto self = shared_from_this();
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(d.sdp.c_str(), &sdp) != GST_SDP_OK || !sdp)
    throw std::invalid_argument(std::string(signal) + ": unreadable SDP");
  // The description takes the SDP message over.
  SessionDescriptionPtr desc(gst_webrtc_session_description_new(sdpType(d.type), sdp));
  auto pending = promises_->make(signal);
  g_signal_emit_by_name(webrtc_.get(), signal, desc.get(), pending.promise.get());
  pending.promise.reset();
  co_await pending.reply;
}

Task<void> GstPeerConnection::setLocalDescription(SessionDescription d) {
  return setDescription("set-local-description", std::move(d));
}

Task<void> GstPeerConnection::setRemoteDescription(SessionDescription d) {
  if (d.type == "offer") {
    // Peers number their codecs as they like; webrtcbin answers a video
    // m-line inactive unless the payloader already uses the offered number.
    if (auto pt = GstSdpTools::h264PayloadType(d.sdp))
      for (auto& s : senders_)
        if (s->kind() == TrackKind::video) s->setPayloadType(*pt);
  }
  return setDescription("set-remote-description", std::move(d));
}

// An empty result means that the description is not set yet, which addCandidate() relies on to
// refuse early candidates. The property read returns a copy, freed by desc.
std::string GstPeerConnection::currentSdp(const char* property) const {
  GstWebRTCSessionDescription* raw = nullptr;
  g_object_get(webrtc_.get(), property, &raw, nullptr);
  if (!raw) return {};
  SessionDescriptionPtr desc(raw);
  GCharPtr text(gst_sdp_message_as_text(desc->sdp));
  return text.get();
}

Task<void> GstPeerConnection::addCandidate(IceCandidate c) {
  ensureOpen("addCandidate");
  const std::string remote = currentSdp("remote-description");
  if (remote.empty()) throw std::runtime_error("addCandidate: no remote description yet");
  // The index wins when the candidate has one; the mid is looked up in the remote SDP only without
  // it. With no index and mid "1", for example, the m-line whose mid is "1" is used. This check
  // precedes the test for an empty candidate, so the end-of-gathering mark must name an m-line as
  // well.
  std::optional<int> index = c.sdpMLineIndex;
  if (!index && c.sdpMid) index = GstSdpTools::mLineOfMid(remote, *c.sdpMid);
  if (!index || *index < 0) throw std::invalid_argument("addCandidate: the candidate names no known m-line");
  // An empty candidate marks the end of gathering; webrtcbin needs nothing.
  if (c.candidate.empty()) co_return;
  g_signal_emit_by_name(webrtc_.get(), "add-ice-candidate", static_cast<guint>(*index), c.candidate.c_str());
  co_return;
}

Task<void> GstPeerConnection::restartIce() {
  ensureOpen("restartIce");
  // webrtcbin 1.22 cannot restart ICE (an offer with ice-restart keeps the
  // credentials). libnice keeps running connectivity checks on the selected
  // pair, so a short cut recovers by itself; longer outages are the
  // engine's to handle with a fresh peer connection.
  log("webrtc: ICE restart is not available; relying on ICE checks to recover the selected pair");
  co_return;
}

Task<std::shared_ptr<RtpSender>> GstPeerConnection::addTrack(std::shared_ptr<MediaTrack> track,
                                                             std::shared_ptr<MediaStream> stream) {
  ensureOpen("addTrack");
  // The cast gives null for a null track as well as for one of another type, so both are refused
  // here.
  auto local = std::dynamic_pointer_cast<GstLocalTrack>(track);
  if (!local) throw std::invalid_argument("addTrack: not a local track of this stack");
  // The sender joins senders_ only after attach() has returned, so an exception leaves the list as
  // it was.
  auto sender = GstRtpSender::attach(pipeline_.get(), webrtc_.get(), local);
  senders_.push_back(sender);
  co_return sender;
}

Task<void> GstPeerConnection::removeTrack(std::shared_ptr<RtpSender> sender) {
  ensureOpen("removeTrack");
  // Senders are compared by identity, so removing the same one twice throws the second time.
  auto it = std::find(senders_.begin(), senders_.end(), sender);
  if (it == senders_.end()) throw std::invalid_argument("removeTrack: not a sender of this peer connection");
  // The link watch exists once the connection came up (DTLS done).
  (*it)->detach(!linkWatch_);
  senders_.erase(it);
  co_return;
}

// Builds a new list of base-class pointers, which later addTrack() and removeTrack() calls do not
// change.
std::vector<std::shared_ptr<RtpSender>> GstPeerConnection::senders() const {
  return {senders_.begin(), senders_.end()};
}

Task<std::vector<StatsReport>> GstPeerConnection::getStats() {
  ensureOpen("getStats");
  auto self = shared_from_this();
  auto pending = promises_->make("get-stats");
  g_signal_emit_by_name(webrtc_.get(), "get-stats", nullptr, pending.promise.get());
  pending.promise.reset();
  auto reply = co_await pending.reply;
  // The facts are collected after the wait, so they describe the senders and remote chains present
  // when the reply is handled, not those at the time of the request.
  std::vector<MediaFacts> facts;
  for (auto& s : senders_) facts.push_back(s->facts());
  for (auto& [pad, r] : remotes_) facts.push_back(r.chain->facts());
  co_return GstStatsMapper::map(reply.get(), facts);
}

Task<void> GstPeerConnection::close() {
  if (closed_) co_return;
  // Set before shutDown(), so that anything reacting to the teardown already finds the connection
  // closed. The closed state is then emitted once, as a repeated close() returns above.
  closed_ = true;
  shutDown();
  onConnectionState(GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED);
  co_return;
}

void GstPeerConnection::onLocalCandidate(int mline, std::string candidate) {
  if (closed_) return;
  IceCandidate c;
  c.candidate = std::move(candidate);
  c.sdpMLineIndex = mline;
  // webrtcbin reports only the m-line index; the mid comes from the local description as it stands
  // when the hop runs.
  c.sdpMid = GstSdpTools::midOfMLine(currentSdp("local-description"), mline);
  iceCandidates_.emit(c);
}

void GstPeerConnection::onConnectionState(GstWebRTCPeerConnectionState s) {
  const PeerConnectionState next = mapState(s);
  // Created at the first "connected" and kept until shutDown(), so a later "connected" reuses the
  // same watch. A new watch starts out alive, which lets that first state through the test below.
  if (next == PeerConnectionState::connected && !linkWatch_ && !closed_) {
    // The watch belongs to this object, so a strong reference in its callback would form a cycle
    // and neither would be freed.
    std::weak_ptr<GstPeerConnection> weak = weak_from_this();
    linkWatch_ = std::make_unique<GstLinkWatch>(webrtc_.get(), [weak](bool alive) {
      if (auto pc = weak.lock()) pc->onLinkChange(alive);
    });
  }
  // webrtcbin says "connected" again while the watch hears nothing: the
  // watch is right.
  if (next == PeerConnectionState::connected && linkWatch_ && !linkWatch_->alive()) return;
  setState(next);
}

// Switches only between connected and disconnected, so another state, such as failed, is not
// overridden by the watch. With checks at whole seconds and the last packet at 0.3 s, the check at
// 4 s sees 3.7 s of silence and stays quiet, while the one at 5 s sees 4.7 s and reports
// disconnected.
void GstPeerConnection::onLinkChange(bool alive) {
  if (closed_) return;
  if (!alive && state_ == PeerConnectionState::connected) {
    log(LogLevel::kWarning,
        "webrtc: nothing received from the peer for " + std::to_string(GstLinkWatch::kSilenceLimit.count()) + " s");
    setState(PeerConnectionState::disconnected);
  } else if (alive && state_ == PeerConnectionState::disconnected) {
    log("webrtc: the peer is heard again");
    setState(PeerConnectionState::connected);
  }
}

void GstPeerConnection::setState(PeerConnectionState next) {
  // Repeated states are dropped, so listeners get one event per change, and once closed_ is set
  // only the closed state passes.
  if (next == state_ || (closed_ && next != PeerConnectionState::closed)) return;
  // Stored before emitting, so a listener that asks for the state sees the new one.
  state_ = next;
  connectionStates_.emit(next);
}

void GstPeerConnection::onRemoteDataChannel(std::shared_ptr<GstDataChannel> c) {
  if (closed_) return;
  // Recorded so that shutDown() can mark the channel closed, like those made by
  // createDataChannel().
  channels_.push_back(c);
  dataChannels_.emit(c);
}

void GstPeerConnection::onRemoteChain(std::shared_ptr<GstReceiveChain> chain) {
  if (closed_) return;
  auto track = std::make_shared<GstRemoteTrack>(chain->kind(), chain->frames(), chain->tap());
  // Each received pad gets a stream of its own with a single track, so audio and video arrive as
  // two separate events.
  auto stream = std::make_shared<GstMediaStream>(std::vector<std::shared_ptr<MediaTrack>>{track});
  // Stored before the event goes out, so a listener that asks for statistics or closes the
  // connection finds the chain in place.
  remotes_[reinterpret_cast<std::uintptr_t>(chain->pad())] = Remote{chain, track};
  tracksAdded_.emit(TrackEvent{track, {stream}});
}

void GstPeerConnection::onPadRemoved(std::uintptr_t pad) {
  auto it = remotes_.find(pad);
  // A pad for which no chain was stored is not in the map, and its removal passes silently.
  if (it == remotes_.end() || closed_) return;
  // This copy keeps the track alive for the event after its entry has been erased.
  auto track = it->second.track;
  remotes_.erase(it);
  tracksRemoved_.emit(track);
}

}  // namespace vx::webrtc::gst
