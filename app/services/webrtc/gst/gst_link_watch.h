// SPDX-License-Identifier: GPL-3.0-or-later
// GstLinkWatch: tells whether packets still arrive from the peer. webrtcbin
// 1.22 keeps reporting "connected" while the network between the peers is
// cut (libnice sends keepalives without expecting answers), so a dead link
// would never be noticed. The watch timestamps every packet the ICE sources
// inside webrtcbin receive (media, RTCP and data channels alike) and, once a
// second on the main loop, reports a change: silent after kSilenceLimit
// without a packet, alive at the first packet after that. It also asks the
// RTP sessions for RTCP at least every kRtcpInterval, so that a peer that
// sends no media (the host seen from the client's side, or the reverse)
// still shows signs of life well within the limit.
//
// Created on the main loop once the connection is up; probes run on
// streaming threads and only touch an atomic clock reading.
#pragma once

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/services/webrtc/gst/gst_handles.h"
#include "base/timer.h"

namespace vx::webrtc::gst {

class GstLinkWatch {
 public:
  static constexpr std::chrono::seconds kSilenceLimit{4};
  static constexpr std::chrono::seconds kPeriod{1};
  static constexpr std::chrono::milliseconds kRtcpInterval{500};
  static constexpr double kRtcpBytesPerSecond = 2000.0;

  // onChange(alive) runs on the main loop at each change.
  GstLinkWatch(GstElement* webrtcbin, std::function<void(bool alive)> onChange);
  ~GstLinkWatch();
  GstLinkWatch(const GstLinkWatch&) = delete;
  GstLinkWatch& operator=(const GstLinkWatch&) = delete;

  bool alive() const { return alive_; }

 private:
  void tick();
  // Probes ICE sources added since the last look (webrtcbin makes them as
  // transports appear) and shortens the RTCP interval of new sessions.
  void attach();

  struct Clock {
    std::atomic<std::int64_t> lastPacketMicros{0};
  };
  struct Probe {
    PadRef pad;
    gulong id;
  };

  ElementRef webrtc_;
  std::function<void(bool)> onChange_;
  std::shared_ptr<Clock> clock_ = std::make_shared<Clock>();
  std::vector<Probe> probes_;
  std::vector<GstElement*> tunedSessions_;  // identities only, never dereferenced
  bool alive_ = true;
  Timer timer_;
};

}  // namespace vx::webrtc::gst
