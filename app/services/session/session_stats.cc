// The 1 s statistics tick: the stack's reports folded into SessionStats,
// and the host's measurements sent to the client on the "stats" channel.
#include "base/scheduler.h"
#include "app/services/session/session_engine.h"
#include "protocol/stats/session_messages.h"

namespace vx {

void SessionEngine::startStats() {
  std::weak_ptr<SessionEngine> weak = weak_from_this();
  // Ticks are not serialised: a slow report may overlap the next tick.
  statsTimer_ = Timer::periodic(kStatsPeriod, [weak] {
    if (auto s = weak.lock()) spawn(s->collectStats(), "stats failed: ");
  });
}

Task<void> SessionEngine::collectStats() {
  auto self = shared_from_this();
  auto pc = pc_;
  if (!pc) co_return;
  std::vector<webrtc::StatsReport> reports = co_await pc->getStats();
  if (disposed_ || !pc_) co_return;
  stats_ = statsCollector_.collect(stats_, reports, nowMonotonicMicros());
  auto channel = statsChannel_;
  auto cipher = cipher_;
  if (role_ == SessionRole::host && channel && cipher && channel->state() == webrtc::DataChannelState::open) {
    Bytes frame = cipher->encryptText(session_messages::stats(stats_).dump());
    co_await channel->send(std::move(frame));
  }
  notify();
}

}  // namespace vx
