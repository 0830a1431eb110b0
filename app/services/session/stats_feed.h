// SPDX-License-Identifier: GPL-3.0-or-later
// StatsFeed: the session's 1 s statistics tick. The WebRTC stack's reports
// are folded into SessionStats (SessionStatsCollector); on the host the
// measurements also go to the client on the "stats" data channel. The
// engine starts it once connected and stops it at clean-up; this part owns
// the timer, the collector and the published SessionStats (the engine's
// stats() reads it).
//
// It touches only its session through StatsFeed::Session (held weakly; a
// tick in flight keeps the session alive until it is done, as the engine's
// own coroutines do). Ticks are not serialised: a slow report may overlap
// the next tick. The client, whose own stack cannot time the round trip (it
// sends no media, so no RTCP report comes back to it), takes the host's
// figure from the host's measurements. Owned through shared_ptr (create()).
// Main thread only.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "app/services/crypto/received_frames.h"
#include "app/services/crypto/session_cipher.h"
#include "app/services/session/link_estimator.h"
#include "app/services/session/session_stats_collector.h"
#include "app/services/webrtc/webrtc_stack.h"
#include "base/task.h"
#include "base/timer.h"
#include "protocol/stats/session_stats.h"

namespace vx {

class StatsFeed : public std::enable_shared_from_this<StatsFeed> {
 public:
  static constexpr Duration kPeriod = std::chrono::seconds(1);

  // What the tick needs of its session.
  class Session {
   public:
    virtual ~Session() = default;
    virtual bool disposed() const = 0;
    // None before the peer connection exists and after clean-up.
    virtual std::shared_ptr<webrtc::PeerConnection> peerConnection() const = 0;
    virtual std::shared_ptr<webrtc::DataChannel> statsChannel() const = 0;
    virtual std::shared_ptr<SessionCipher> sessionKey() const = 0;
    // The statistics changed: the session tells its observers.
    virtual void statsChanged() = 0;
    // Host: the client's feedback on the video of this tick.
    virtual void linkReported(const LinkEstimator::Feedback& feedback) = 0;
  };

  // `sendToPeer`: the host's side, which sends its measurements.
  static std::shared_ptr<StatsFeed> create(bool sendToPeer, std::weak_ptr<Session> session);
  StatsFeed(const StatsFeed&) = delete;
  StatsFeed& operator=(const StatsFeed&) = delete;

  const SessionStats& stats() const { return stats_; }
  void start();
  void stop() { timer_.cancel(); }
  // Client: a frame the host sent on the "stats" channel. Frames that do not
  // open, parse or carry a plausible round trip are ignored.
  void takePeerFrame(const Bytes& frame);

 private:
  StatsFeed(bool sendToPeer, std::weak_ptr<Session> session);
  Task<void> collect();

  bool sendToPeer_;
  std::weak_ptr<Session> session_;
  SessionStatsCollector collector_;
  ReceivedFrames peerFrames_;
  std::optional<int> peerRoundTripMs_;
  SessionStats stats_;
  Timer timer_;
};

}  // namespace vx
