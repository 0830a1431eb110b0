// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/session/stats_feed.h"

#include "app/services/session/link_feedback.h"
#include "base/scheduler.h"
#include "protocol/stats/session_messages.h"

namespace vx {

std::shared_ptr<StatsFeed> StatsFeed::create(bool sendToPeer, std::weak_ptr<Session> session) {
  return std::shared_ptr<StatsFeed>(new StatsFeed(sendToPeer, std::move(session)));
}

StatsFeed::StatsFeed(bool sendToPeer, std::weak_ptr<Session> session)
    : sendToPeer_(sendToPeer), session_(std::move(session)) {}

void StatsFeed::start() {
  std::weak_ptr<StatsFeed> weak = weak_from_this();
  timer_ = Timer::periodic(kPeriod, [weak] {
    if (auto s = weak.lock()) spawn(s->collect(), "stats failed: ");
  });
}

Task<void> StatsFeed::collect() {
  auto self = shared_from_this();
  auto session = session_.lock();
  auto pc = session ? session->peerConnection() : nullptr;
  if (!pc) co_return;
  std::vector<webrtc::StatsReport> reports = co_await pc->getStats();
  if (session->disposed() || !session->peerConnection()) co_return;
  stats_ = collector_.collect(stats_, reports, nowMonotonicMicros());
  if (!sendToPeer_ && !collector_.roundTripMeasured() && peerRoundTripMs_) stats_.rttMs = *peerRoundTripMs_;
  if (sendToPeer_)
    if (auto feedback = linkFeedback(reports, stats_.kbps)) session->linkReported(*feedback);
  auto channel = session->statsChannel();
  auto cipher = session->sessionKey();
  if (sendToPeer_ && channel && cipher && channel->state() == webrtc::DataChannelState::open) {
    Bytes frame = cipher->encryptText(session_messages::stats(stats_).dump());
    co_await channel->send(std::move(frame));
  }
  session->statsChanged();
}

}  // namespace vx

namespace vx {

void StatsFeed::takePeerFrame(const Bytes& frame) {
  // A stats message is a few dozen bytes: anything much larger is not one.
  constexpr std::size_t kLargest = 1024;
  auto session = session_.lock();
  auto cipher = session ? session->sessionKey() : nullptr;
  if (sendToPeer_ || !cipher || frame.size() > kLargest) return;
  try {
    const Json message = Json::parse(peerFrames_.openText(*cipher, frame));
    if (auto rtt = session_messages::roundTripOf(message)) peerRoundTripMs_ = rtt;
  } catch (const std::exception&) {
    // A frame that does not open or parse changes nothing.
  }
}

}  // namespace vx
