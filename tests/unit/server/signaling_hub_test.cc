// The signaling hub with recording peers on the virtual clock: time-outs,
// throttling and request lifetimes, exactly and without waiting.
#include <gtest/gtest.h>

#include <memory>

#include "app/core/virtual_scheduler.h"
#include "server/signaling_hub.h"
#include "server/sqlite_device_store.h"
#include "tests/support/fake_signaling_peer.h"

namespace vx::server {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::FakeSignalingPeer;

constexpr const char* kKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

class SignalingHubTest : public ::testing::Test {
 protected:
  struct Dev {
    std::shared_ptr<FakeSignalingPeer> peer;
    ConnId id = 0;
    std::string vxId;
  };

  void makeHub(SignalingLimits limits = {}) { hub = std::make_unique<SignalingHub>(store, limits, Json::object()); }

  Dev join() {
    Dev d;
    d.peer = std::make_shared<FakeSignalingPeer>();
    d.id = hub->open(d.peer);
    send(d, Json{{"t", "register"}, {"pubkey", kKey}, {"device_token", nullptr}});
    Json reg = d.peer->last();
    EXPECT_EQ(reg["t"], "registered");
    d.vxId = reg["vx_id"].get<std::string>();
    d.peer->takeAll();
    return d;
  }
  void send(const Dev& d, const Json& frame) { hub->receiveText(d.id, frame.dump()); }

  ScopedVirtualScheduler sched;
  SqliteDb db{":memory:"};
  SqliteDeviceStore store{db};
  std::unique_ptr<SignalingHub> hub;
};

TEST_F(SignalingHubTest, IdleTimeoutCountsFromTheLastFrame) {
  makeHub();
  Dev a = join();
  sched->advance(seconds(50));
  send(a, Json{{"t", "ping"}});
  sched->advance(seconds(59));
  EXPECT_FALSE(a.peer->closeCode());
  EXPECT_TRUE(hub->connectionOf(a.vxId));
  sched->advance(seconds(2));
  EXPECT_EQ(a.peer->closeCode(), close_code::kIdle);
  EXPECT_FALSE(hub->connectionOf(a.vxId));
  EXPECT_EQ(hub->stats().connections, 0u);
}

TEST_F(SignalingHubTest, IdleDeviceGoesOfflineForItsWatchers) {
  SignalingLimits limits;
  limits.idleTimeout = seconds(10);
  makeHub(limits);
  Dev watcher = join();
  Dev quiet = join();
  send(watcher, Json{{"t", "presence_sub"}, {"ids", Json::array({quiet.vxId})}});
  watcher.peer->takeAll();
  for (int i = 0; i < 3; ++i) {  // the watcher speaks every 4 s, the other device never
    sched->advance(seconds(4));
    send(watcher, Json{{"t", "ping"}});
  }
  EXPECT_EQ(quiet.peer->closeCode(), close_code::kIdle);
  EXPECT_FALSE(watcher.peer->closeCode());
  bool sawOffline = false;
  for (const auto& f : watcher.peer->takeAll()) {
    if (f["t"] == "presence" && f["items"][0]["vx_id"] == quiet.vxId && f["items"][0]["online"] == false)
      sawOffline = true;
  }
  EXPECT_TRUE(sawOffline);
}

TEST_F(SignalingHubTest, FloodGetsOneRateLimitedErrorThenTheSocketIsClosed) {
  SignalingLimits limits;
  limits.messagesPerSecond = 5;  // burst of 10 over 2 s
  makeHub(limits);
  Dev a = join();  // spent 1
  for (int i = 0; i < 9; ++i) send(a, Json{{"t", "ping"}});
  EXPECT_EQ(a.peer->takeAll().size(), 9u);
  send(a, Json{{"t", "ping"}});
  Json err = a.peer->last();
  EXPECT_EQ(err["code"], "rate_limited");
  EXPECT_EQ(err["retry_after"], 1);  // one frame's share: 200 ms, rounded up
  a.peer->takeAll();

  // After a pause, frames go through again and the count starts over.
  sched->advance(milliseconds(400));
  send(a, Json{{"t", "ping"}});
  send(a, Json{{"t", "ping"}});
  EXPECT_EQ(a.peer->takeAll().size(), 2u);
  // Refused: the first is told, the next nine are dropped quietly...
  for (int i = 0; i < 10; ++i) send(a, Json{{"t", "ping"}});
  EXPECT_FALSE(a.peer->closeCode());
  EXPECT_EQ(a.peer->takeAll().size(), 1u);
  // ...and one more than a whole burst of refusals ends the connection.
  send(a, Json{{"t", "ping"}});
  EXPECT_EQ(a.peer->closeCode(), close_code::kPolicy);
}

TEST_F(SignalingHubTest, ConnectRateRetryAfterFollowsTheClock) {
  makeHub();  // 20 a minute
  Dev host = join();
  Dev client = join();
  for (int i = 0; i < 20; ++i) send(client, Json{{"t", "connect"}, {"req", "r" + std::to_string(i)},
                                                {"host_id", "123456782"}});
  send(client, Json{{"t", "connect"}, {"req", "r20"}, {"host_id", host.vxId}});
  Json err = client.peer->last();
  EXPECT_EQ(err["code"], "rate_limited");
  EXPECT_EQ(err["req"], "r20");
  EXPECT_EQ(err["retry_after"], 3);
  sched->advance(seconds(3));
  send(client, Json{{"t", "connect"}, {"req", "r21"}, {"host_id", host.vxId}});
  EXPECT_EQ(host.peer->last()["t"], "incoming");
}

TEST_F(SignalingHubTest, UnansweredRequestIsForgottenAnAcceptedOneIsKept) {
  SignalingLimits limits;
  limits.idleTimeout = seconds(3600);
  makeHub(limits);
  Dev host = join();
  Dev client = join();
  send(client, Json{{"t", "connect"}, {"req", "late"}, {"host_id", host.vxId}});
  send(client, Json{{"t", "connect"}, {"req", "kept"}, {"host_id", host.vxId}});
  send(host, Json{{"t", "answer"}, {"req", "kept"}, {"accepted", true}});
  EXPECT_EQ(hub->stats().knownRequests, 2u);

  sched->advance(limits.pendingRequestLifetime + seconds(1));
  EXPECT_EQ(hub->stats().knownRequests, 1u);
  client.peer->takeAll();
  send(host, Json{{"t", "answer"}, {"req", "late"}, {"accepted", false}, {"reason", "timeout"}});
  send(host, Json{{"t", "ice"}, {"req", "kept"}, {"to", client.vxId}});
  auto frames = client.peer->takeAll();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["t"], "ice");
}

TEST_F(SignalingHubTest, DisposeClosesEverySocketAndRecordsLastSeen) {
  makeHub();
  Dev a = join();
  sched->advance(seconds(30));
  hub->dispose();
  EXPECT_EQ(a.peer->closeCode(), close_code::kGoingAway);
  auto r = store.find(a.vxId);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lastSeenMillis, nowWallMillis());
  // A socket that opens while the server stops is turned away.
  auto late = std::make_shared<FakeSignalingPeer>();
  hub->open(late);
  EXPECT_EQ(late->closeCode(), close_code::kGoingAway);
}

}  // namespace
}  // namespace vx::server
