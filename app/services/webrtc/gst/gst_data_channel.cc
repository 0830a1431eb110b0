// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_data_channel.h"

#include <cstring>
#include <stdexcept>

#include "app/services/webrtc/gst/gst_handles.h"
#include "app/services/webrtc/gst/gst_thread_hop.h"

namespace vx::webrtc::gst {

// Two steps, because connectSignals() calls shared_from_this(), which throws until a shared_ptr
// owns the object.
std::shared_ptr<GstDataChannel> GstDataChannel::wrap(GstWebRTCDataChannel* channel) {
  std::shared_ptr<GstDataChannel> c(new GstDataChannel(channel));
  c->connectSignals();
  return c;
}

GstDataChannel::GstDataChannel(GstWebRTCDataChannel* channel)
    : channel_(GObjectPtr<GstWebRTCDataChannel>::addRef(channel)) {
  gchar* label = nullptr;
  gboolean ordered = TRUE;
  GstWebRTCDataChannelState ready{};
  g_object_get(channel, "label", &label, "ordered", &ordered, "ready-state", &ready, nullptr);
  // g_object_get returned a copy of the label; this frees it at the end of the scope.
  GCharPtr hold(label);
  label_ = label ? label : "";
  ordered_ = ordered;
  // A lower number runs first in GLib: HIGH is -100, DEFAULT is 0. Set once here, so deliver() can
  // read it from another thread.
  deliveryPriority_ = label_ == "control" ? G_PRIORITY_HIGH : G_PRIORITY_DEFAULT;
  state_ = fromReadyState(ready);
}

GstDataChannel::~GstDataChannel() { disconnectSignals(); }

DataChannelState GstDataChannel::fromReadyState(GstWebRTCDataChannelState s) {
  switch (s) {
    case GST_WEBRTC_DATA_CHANNEL_STATE_OPEN:
      return DataChannelState::open;
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING:
      return DataChannelState::closing;
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED:
      return DataChannelState::closed;
    default:
      return DataChannelState::connecting;
  }
}

void GstDataChannel::connectSignals() {
  auto self = shared_from_this();
  gpointer ch = channel_.get();
  handlers_.push_back(connectWeak(ch, "notify::ready-state", G_CALLBACK(+[](GObject* obj, GParamSpec*, gpointer data) {
                                    GstWebRTCDataChannelState s{};
                                    g_object_get(obj, "ready-state", &s, nullptr);
                                    hopToMain(weakFrom<GstDataChannel>(data),
                                              [s](GstDataChannel& c) { c.updateState(fromReadyState(s)); });
                                  }),
                                  self));
  handlers_.push_back(connectWeak(ch, "on-message-data",
                                  G_CALLBACK(+[](GstWebRTCDataChannel*, GBytes* bytes, gpointer data) {
                                    // The GBytes belongs to the emitter and may go once the
                                    // handler returns, hence the copy; a null one becomes an empty
                                    // message.
                                    std::vector<std::uint8_t> copy;
                                    if (bytes) {
                                      gsize size = 0;
                                      const auto* p = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
                                      copy.assign(p, p + size);
                                    }
                                    deliver(weakFrom<GstDataChannel>(data), std::move(copy));
                                  }),
                                  self));
  // Text messages from other stacks are delivered as their UTF-8 bytes.
  handlers_.push_back(connectWeak(ch, "on-message-string",
                                  G_CALLBACK(+[](GstWebRTCDataChannel*, gchar* text, gpointer data) {
                                    std::vector<std::uint8_t> copy;
                                    if (text) copy.assign(text, text + std::strlen(text));
                                    deliver(weakFrom<GstDataChannel>(data), std::move(copy));
                                  }),
                                  self));
  handlers_.push_back(connectWeak(ch, "on-buffered-amount-low", G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer data) {
                                    hopToMain(weakFrom<GstDataChannel>(data),
                                              [](GstDataChannel& c) { c.bufferedLow_.emit(Unit{}); });
                                  }),
                                  self));
  // A change between construction and the connection above has no signal
  // left to deliver it.
  GstWebRTCDataChannelState ready{};
  // If a hop for the same state is also queued, updateState() drops the second report.
  g_object_get(ch, "ready-state", &ready, nullptr);
  updateState(fromReadyState(ready));
}

// Runs on the signal's thread. The lock here is only to read the priority; the hop gets the weak
// pointer, so a queued message does not keep the channel alive.
void GstDataChannel::deliver(const std::weak_ptr<GstDataChannel>& weak, std::vector<std::uint8_t> message) {
  auto self = weak.lock();
  if (!self) return;
  hopToMain(
      weak, [message = std::move(message)](GstDataChannel& c) { c.messages_.emit(message); }, self->deliveryPriority_);
}

// GLib warns about an unknown handler id, so each is checked first; clearing the list makes a
// second call harmless, as when markClosed() is followed by the destructor.
void GstDataChannel::disconnectSignals() {
  for (gulong id : handlers_)
    if (g_signal_handler_is_connected(channel_.get(), id)) g_signal_handler_disconnect(channel_.get(), id);
  handlers_.clear();
}

void GstDataChannel::updateState(DataChannelState s) {
  if (s == state_) return;
  // Stored before the emit, so a listener that calls state() sees the new value.
  state_ = s;
  stateChanges_.emit(s);
}

void GstDataChannel::markClosed() {
  disconnectSignals();
  updateState(DataChannelState::closed);
}

std::uint64_t GstDataChannel::bufferedAmount() const {
  guint64 amount = 0;
  g_object_get(channel_.get(), "buffered-amount", &amount, nullptr);
  return amount;
}

void GstDataChannel::setBufferedAmountLowThreshold(std::uint64_t bytes) {
  g_object_set(channel_.get(), "buffered-amount-low-threshold", static_cast<guint64>(bytes), nullptr);
}

Task<void> GstDataChannel::send(std::vector<std::uint8_t> bytes) {
  if (state_ != DataChannelState::open)
    throw std::runtime_error("data channel " + label_ + " is not open (" + dataChannelStateName(state_) + ")");
  // A message of exactly 65536 bytes passes, 65537 throws.
  if (bytes.size() > kMaxDataChannelMessage)
    throw std::runtime_error("message of " + std::to_string(bytes.size()) +
                             " bytes exceeds the data channel limit of " + std::to_string(kMaxDataChannelMessage));
  // webrtcbin keeps the buffer until SCTP has sent it: give it ours.
  auto* owned = new std::vector<std::uint8_t>(std::move(bytes));
  // The callback frees the vector when the last reference to the GBytes goes, on whichever thread
  // that is; the unref below drops only ours.
  GBytes* data = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer v) { delete static_cast<std::vector<std::uint8_t>*>(v); }, owned);
  GError* raw = nullptr;
  const gboolean ok = gst_webrtc_data_channel_send_data_full(channel_.get(), data, &raw);
  g_bytes_unref(data);
  ErrorPtr error(raw);
  if (!ok) throw std::runtime_error("data channel send failed: " + std::string(error ? error->message : "unknown"));
  co_return;
}

Task<void> GstDataChannel::close() {
  // Repeated calls do nothing once closing is known. state_ is not set here; it follows when the
  // channel's ready-state signal arrives.
  if (state_ == DataChannelState::closed || state_ == DataChannelState::closing) co_return;
  gst_webrtc_data_channel_close(channel_.get());
  co_return;
}

}  // namespace vx::webrtc::gst
