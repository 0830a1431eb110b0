// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/webrtc/gst/gst_link_watch.h"

#include <algorithm>
#include <cstring>

namespace vx::webrtc::gst {

namespace {

// Runs fn on every element inside bin, at any depth.
template <typename F>
void forEachElement(GstElement* bin, F fn) {
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
  GValue item = G_VALUE_INIT;
  bool done = false;
  while (!done) {
    switch (gst_iterator_next(it, &item)) {
      case GST_ITERATOR_OK:
        fn(GST_ELEMENT(g_value_get_object(&item)));
        g_value_reset(&item);
        break;
      case GST_ITERATOR_RESYNC:
        // The bin changed during the walk: it starts over, so fn can see an element twice and must
        // allow it.
        gst_iterator_resync(it);
        break;
      default:
        done = true;
    }
  }
  g_value_unset(&item);
  gst_iterator_free(it);
}

bool madeBy(GstElement* e, const char* factory) {
  GstElementFactory* f = gst_element_get_factory(e);
  return f && std::strcmp(GST_OBJECT_NAME(f), factory) == 0;
}

}  // namespace

GstLinkWatch::GstLinkWatch(GstElement* webrtcbin, std::function<void(bool alive)> onChange)
    : webrtc_(ElementRef::addRef(webrtcbin)), onChange_(std::move(onChange)) {
  // Silence counts from here, so a link that never delivers a packet is reported dead too.
  clock_->lastPacketMicros = g_get_monotonic_time();
  attach();
  timer_ = Timer::periodic(kPeriod, [this] { tick(); });
}

GstLinkWatch::~GstLinkWatch() {
  // Stopped first, since tick() uses this object.
  timer_.cancel();
  for (auto& p : probes_) gst_pad_remove_probe(p.pad.get(), p.id);
}

void GstLinkWatch::attach() {
  forEachElement(webrtc_.get(), [this](GstElement* e) {
    if (madeBy(e, "nicesrc")) {
      GstPad* pad = gst_element_get_static_pad(e, "src");
      if (!pad) return;
      PadRef ref = PadRef::adopt(pad);
      const bool known =
          std::any_of(probes_.begin(), probes_.end(), [&](const Probe& p) { return p.pad.get() == pad; });
      if (known) return;
      // The clock is shared with the probe, which may fire once more while
      // it is being removed.
      auto* held = new std::shared_ptr<Clock>(clock_);
      gulong id = gst_pad_add_probe(
          pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
          +[](GstPad*, GstPadProbeInfo*, gpointer data) {
            (*static_cast<std::shared_ptr<Clock>*>(data))->lastPacketMicros = g_get_monotonic_time();
            return GST_PAD_PROBE_OK;
          },
          held, +[](gpointer data) { delete static_cast<std::shared_ptr<Clock>*>(data); });
      probes_.push_back(Probe{std::move(ref), id});
    } else if (madeBy(e, "rtpbin")) {
      // The RTP sessions of the bundle; sessions appear with negotiation.
      for (guint session = 0; session < 8; ++session) {
        GObject* internal = nullptr;
        g_signal_emit_by_name(e, "get-internal-session", session, &internal);
        if (!internal) continue;
        auto* key = reinterpret_cast<GstElement*>(internal);
        if (std::find(tunedSessions_.begin(), tunedSessions_.end(), key) == tunedSessions_.end()) {
          g_object_set(internal, "rtcp-min-interval",
                       static_cast<guint64>(std::chrono::nanoseconds(kRtcpInterval).count()), nullptr);
          // RTCP's share is 5 % of the media by default: a still screen's
          // few kbit/s would stretch the reports to several seconds apart,
          // past the silence limit. A fixed budget (bytes per second, as a
          // value of at least 1) keeps them at the minimum interval.
          if (g_object_class_find_property(G_OBJECT_GET_CLASS(internal), "rtcp-fraction"))
            g_object_set(internal, "rtcp-fraction", kRtcpBytesPerSecond, nullptr);
          tunedSessions_.push_back(key);
        }
        g_object_unref(internal);
      }
    }
  });
}

void GstLinkWatch::tick() {
  attach();
  const std::int64_t silentFor = g_get_monotonic_time() - clock_->lastPacketMicros.load();
  // The limit is 4,000,000 microseconds: 3,999,999 is alive, 4,000,000 is silent. With one look a
  // second, a cut is reported about 4 to 5 seconds after the last packet.
  const bool alive = silentFor < std::chrono::duration_cast<std::chrono::microseconds>(kSilenceLimit).count();
  if (alive == alive_) return;
  alive_ = alive;
  if (onChange_) onChange_(alive);
}

}  // namespace vx::webrtc::gst
