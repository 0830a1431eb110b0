// SPDX-License-Identifier: GPL-3.0-or-later
// RawDataChannelPeer: one bare webrtcbin with one ordered data channel
// "files" and nothing of ours on top (no framing, no cipher, no hop to the
// main loop for received data): the floor a file transfer over our session
// is compared with. Two of them, in two processes, exchange their
// descriptions and candidates as text lines ("sdp <type> <base64>",
// "cand <mline> <candidate>") through whatever carries lines between the
// processes (the benchmark uses the child's standard input and output).
// The offerer creates the channel; the answerer receives it. send() pushes
// 65,536-byte messages, keeping the channel's buffered amount under a high
// mark and resuming on the buffered-amount-low signal (with a 10 ms timer as
// a backstop), as a careful application would. Received bytes are counted on
// webrtcbin's thread. Main thread for everything but the counters.
#pragma once

#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::bench {

class RawDataChannelPeer {
 public:
  using LineSink = std::function<void(const std::string&)>;

  // localAddress: the only address ICE gathers on (loopback by default;
  // the address of a link between network namespaces otherwise).
  RawDataChannelPeer(bool offerer, LineSink out, const std::string& localAddress = "127.0.0.1")
      : offerer_(offerer), out_(std::move(out)) {
    pipeline_ = gst_pipeline_new(nullptr);
    webrtc_ = gst_element_factory_make("webrtcbin", nullptr);
    if (!webrtc_) throw std::runtime_error("no webrtcbin");
    g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add(GST_BIN(pipeline_), webrtc_);
    g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
    g_signal_connect(webrtc_, "on-data-channel", G_CALLBACK(onDataChannel), this);
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    GObject* agent = nullptr;
    g_object_get(webrtc_, "ice-agent", &agent, nullptr);
    if (agent) {
      gboolean added = FALSE;
      g_signal_emit_by_name(agent, "add-local-ip-address", localAddress.c_str(), &added);
      g_object_unref(agent);
    }
    if (offerer_) {
      GstWebRTCDataChannel* ch = nullptr;
      g_signal_emit_by_name(webrtc_, "create-data-channel", "files", nullptr, &ch);
      adopt(ch);
      GstPromise* p = gst_promise_new();
      g_signal_emit_by_name(webrtc_, "create-offer", nullptr, p);
      setLocal(takeDescription(p, "offer"));
    }
  }

  ~RawDataChannelPeer() {
    if (channel_) g_signal_handlers_disconnect_by_data(channel_, this);
    g_signal_handlers_disconnect_by_data(webrtc_, this);
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    if (channel_) g_object_unref(channel_);
    if (message_) g_bytes_unref(message_);
    gst_object_unref(pipeline_);
  }

  // One line from the other peer.
  void handleLine(const std::string& line) {
    if (line.rfind("sdp ", 0) == 0) {
      const std::string encoded = line.substr(line.find(' ', 4) + 1);
      gsize len = 0;
      guchar* raw = g_base64_decode(encoded.c_str(), &len);
      GstSDPMessage* sdp = nullptr;
      gst_sdp_message_new_from_text(std::string(reinterpret_cast<char*>(raw), len).c_str(), &sdp);
      g_free(raw);
      const bool isOffer = line.compare(4, 5, "offer") == 0;
      auto* desc =
          gst_webrtc_session_description_new(isOffer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
      GstPromise* p = gst_promise_new();
      g_signal_emit_by_name(webrtc_, "set-remote-description", desc, p);
      gst_promise_wait(p);
      gst_promise_unref(p);
      gst_webrtc_session_description_free(desc);
      haveRemote_ = true;
      for (const auto& c : early_) handleLine(c);
      early_.clear();
      if (isOffer) {
        GstPromise* a = gst_promise_new();
        g_signal_emit_by_name(webrtc_, "create-answer", nullptr, a);
        setLocal(takeDescription(a, "answer"));
      }
    } else if (line.rfind("cand ", 0) == 0) {
      if (!haveRemote_) {
        early_.push_back(line);
        return;
      }
      const auto space = line.find(' ', 5);
      const guint mline = static_cast<guint>(std::stoul(line.substr(5, space - 5)));
      g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, line.substr(space + 1).c_str());
    }
  }

  bool open() const { return open_.load(); }
  // Every property of webrtcbin's SCTP transport, "name=value (rw|ro)" one
  // a line: what the stack lets an application tune.
  std::string describeSctpTransport() const {
    GObject* transport = nullptr;
    g_object_get(webrtc_, "sctp-transport", &transport, nullptr);
    if (!transport) return "no sctp-transport\n";
    std::string out = std::string(G_OBJECT_TYPE_NAME(transport)) + "\n";
    guint n = 0;
    GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(transport), &n);
    for (guint i = 0; i < n; ++i) {
      GValue v = G_VALUE_INIT;
      g_value_init(&v, specs[i]->value_type);
      g_object_get_property(transport, specs[i]->name, &v);
      gchar* text = g_strdup_value_contents(&v);
      out += std::string("  ") + specs[i]->name + "=" + text +
             ((specs[i]->flags & G_PARAM_WRITABLE) ? " (writable)\n" : " (read-only)\n");
      g_free(text);
      g_value_unset(&v);
    }
    g_free(specs);
    g_object_unref(transport);
    return out;
  }
  std::uint64_t receivedBytes() const { return received_.load(); }
  std::uint64_t bufferedAmount() const {
    guint64 amount = 0;
    if (channel_) g_object_get(channel_, "buffered-amount", &amount, nullptr);
    return amount;
  }

  // Sends total bytes in 65,536-byte messages; done() runs once the last
  // one is queued.
  void send(std::uint64_t total, std::function<void()> done) {
    toSend_ = total;
    done_ = std::move(done);
    g_object_set(channel_, "buffered-amount-low-threshold", static_cast<guint64>(kLowMark), nullptr);
    backstop_ = g_timeout_add(
        10,
        +[](gpointer self) -> gboolean {
          static_cast<RawDataChannelPeer*>(self)->pump();
          return G_SOURCE_CONTINUE;
        },
        this);
    pump();
  }

 private:
  static constexpr std::uint64_t kMessage = 65536;
  static constexpr std::uint64_t kHighMark = 4u * 1024 * 1024;
  static constexpr std::uint64_t kLowMark = 1024 * 1024;

  // Runs f on the main loop (webrtcbin signals arrive on its threads).
  static void toMain(std::function<void()> f) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(f)), +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  }

  void adopt(GstWebRTCDataChannel* ch) {
    channel_ = ch;
    g_signal_connect(ch, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer self) {
                       static_cast<RawDataChannelPeer*>(self)->open_ = true;
                     }),
                     this);
    g_signal_connect(ch, "on-message-data", G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* b, gpointer self) {
                       static_cast<RawDataChannelPeer*>(self)->received_ += b ? g_bytes_get_size(b) : 0;
                     }),
                     this);
    g_signal_connect(ch, "on-buffered-amount-low", G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer self) {
                       auto* peer = static_cast<RawDataChannelPeer*>(self);
                       toMain([peer] { peer->pump(); });
                     }),
                     this);
    GstWebRTCDataChannelState state{};
    g_object_get(ch, "ready-state", &state, nullptr);
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) open_ = true;
  }

  static void onDataChannel(GstElement*, GstWebRTCDataChannel* ch, gpointer self) {
    auto* peer = static_cast<RawDataChannelPeer*>(self);
    g_object_ref(ch);
    peer->adopt(ch);
  }

  static void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer self) {
    auto* peer = static_cast<RawDataChannelPeer*>(self);
    std::string line = "cand " + std::to_string(mline) + " " + candidate;
    toMain([peer, line] { peer->out_(line); });
  }

  static GstWebRTCSessionDescription* takeDescription(GstPromise* p, const char* field) {
    gst_promise_wait(p);
    GstWebRTCSessionDescription* desc = nullptr;
    gst_structure_get(gst_promise_get_reply(p), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
    gst_promise_unref(p);
    if (!desc) throw std::runtime_error(std::string("no ") + field);
    return desc;
  }

  void setLocal(GstWebRTCSessionDescription* desc) {
    GstPromise* p = gst_promise_new();
    g_signal_emit_by_name(webrtc_, "set-local-description", desc, p);
    gst_promise_wait(p);
    gst_promise_unref(p);
    gchar* text = gst_sdp_message_as_text(desc->sdp);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text), strlen(text));
    out_(std::string("sdp ") + (desc->type == GST_WEBRTC_SDP_TYPE_OFFER ? "offer " : "answer ") + encoded);
    g_free(encoded);
    g_free(text);
    gst_webrtc_session_description_free(desc);
  }

  void pump() {
    if (!done_) return;
    if (!message_) message_ = g_bytes_new_take(g_malloc0(kMessage), kMessage);
    while (sent_ < toSend_ && bufferedAmount() < kHighMark) {
      const std::uint64_t n = std::min(kMessage, toSend_ - sent_);
      GBytes* b = n == kMessage ? g_bytes_ref(message_) : g_bytes_new_from_bytes(message_, 0, n);
      gst_webrtc_data_channel_send_data_full(channel_, b, nullptr);
      g_bytes_unref(b);
      sent_ += n;
    }
    if (sent_ >= toSend_) {
      g_source_remove(backstop_);
      auto done = std::move(done_);
      done_ = nullptr;
      done();
    }
  }

  bool offerer_;
  LineSink out_;
  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  GstWebRTCDataChannel* channel_ = nullptr;
  std::atomic<bool> open_{false};
  std::atomic<std::uint64_t> received_{0};
  bool haveRemote_ = false;
  std::vector<std::string> early_;
  GBytes* message_ = nullptr;
  std::uint64_t toSend_ = 0, sent_ = 0;
  guint backstop_ = 0;
  std::function<void()> done_;
};

}  // namespace vx::bench
