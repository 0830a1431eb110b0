// SPDX-License-Identifier: GPL-3.0-or-later
// The signaling hub with recording peers on the virtual clock: time-outs,
// throttling and request lifetimes, exactly and without waiting.
#include <gtest/gtest.h>

#include <memory>

#include "base/virtual_scheduler.h"
#include "server/signaling_hub.h"
#include "server/sqlite_device_store.h"
#include "tests/support/fake_signaling_peer.h"

namespace vx::server {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::FakeSignalingPeer;

// Runs a SignalingHub against fake peers that record the frames they are sent and the code they
// are closed with. A test calls makeHub, then join for each device, then passes frames in with
// send and reads the answers from the peer. The hub shares the fixture's in-memory store, which
// some tests query directly. Time moves only when a test advances the virtual clock, so a limit
// can be checked just before and just after it takes effect.
constexpr const char* kKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

class SignalingHubTest : public ::testing::Test {
 protected:
  struct Dev {
    std::shared_ptr<FakeSignalingPeer> peer;
    ConnId id = 0;
    std::string vxId;
  };

  // Has to run before join or send, which use hub without a check. It is left to each test because
  // the limits are fixed when the hub is built.
  void makeHub(SignalingLimits limits = {}) { hub = std::make_unique<SignalingHub>(store, limits, Json::object()); }

  // Registers without a token, so each call creates a new device with its own ID, although all of
  // them use the same public key. The registration is itself a frame and counts towards the
  // message rate. Its answer is removed from the peer before the device is returned.
  Dev join() {
    Dev d;
    d.peer = std::make_shared<FakeSignalingPeer>();
    d.id = hub->open(d.peer);
    send(d, Json{{"t", "register"}, {"pubkey", kKey}, {"device_token", nullptr}});
    Json reg = d.peer->last();
    // An ASSERT would not compile here, as it returns nothing from a function that must return a
    // Dev.
    EXPECT_EQ(reg["t"], "registered");
    d.vxId = reg["vx_id"].get<std::string>();
    d.peer->takeAll();
    return d;
  }
  void send(const Dev& d, const Json& frame) { hub->receiveText(d.id, frame.dump()); }

  // The order of these members matters: they are destroyed from the last to the first, so the hub
  // goes before the store and database it uses, and the clock goes last.
  ScopedVirtualScheduler sched;
  SqliteDb db{":memory:"};
  SqliteDeviceStore store{db};
  std::unique_ptr<SignalingHub> hub;
};

TEST_F(SignalingHubTest, FramesNestedTooDeeplyOrTooWideAreRefusedWhileParsing) {
  makeHub();
  Dev a = join();
  // At most 10 bytes for each of 3000 members makes about 30 KB, well inside the default frame
  // size of 65536 bytes. It is the number of members that must be refused, not the length.
  std::string wide = "{\"t\":\"presence_sub\",\"x\":{";
  for (int i = 0; i < 3000; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
  wide += "}}";
  const std::string frames[] = {
      // A 64 KiB frame of nested arrays, and one of nested objects inside a valid message.
      std::string(32768, '[') + std::string(32768, ']'),
      "{\"t\":\"ping\",\"x\":" +
          [] {
            std::string s;
            for (int i = 0; i < 5000; ++i) s += "{\"a\":";
            s += "1";
            s += std::string(5000, '}');
            return s;
          }() +
          "}",
      wide,
  };
  for (const std::string& frame : frames) {
    hub->receiveText(a.id, frame);
    Json answer = a.peer->last();
    EXPECT_EQ(answer["t"], "error");
    EXPECT_EQ(answer["code"], "bad_request");
    a.peer->takeAll();
  }
  // The connection still works.
  send(a, Json{{"t", "ping"}});
  EXPECT_EQ(a.peer->last()["t"], "pong");
}

TEST_F(SignalingHubTest, OnlyTheHostOfAnAcceptedRequestGetsALinkCode) {
  makeHub();
  Dev client = join(), host = join(), other = join();
  send(client, Json{{"t", "connect"}, {"req", "r1"}, {"host_id", host.vxId}});
  host.peer->takeAll();
  // Empties the peer first, so that last() is the answer to this request and not an older frame.
  auto ask = [&](Dev& d, const char* req) {
    d.peer->takeAll();
    send(d, Json{{"t", "link_code_request"}, {"req", req}});
    return d.peer->last();
  };
  // Not yet accepted, not the host, an unknown request: a link_code without a code.
  for (auto [dev, req] :
       {std::pair{&host, "r1"}, std::pair{&client, "r1"}, std::pair{&other, "r1"}, std::pair{&host, "unknown"}}) {
    Json answer = ask(*dev, req);
    EXPECT_EQ(answer["t"], "link_code") << req;
    EXPECT_TRUE(answer["code"].is_null()) << req;
  }
  send(host, Json{{"t", "answer"}, {"req", "r1"}, {"accepted", true}});
  Json granted = ask(host, "r1");
  EXPECT_EQ(granted["req"], "r1");
  ASSERT_TRUE(granted["code"].is_string());
  EXPECT_EQ(granted["expires_in"], LinkCodes::kLifetimeMillis / 1000);
  // The first call uses the code up, so the same call on the next line finds nothing.
  EXPECT_EQ(hub->redeemLinkCode(granted["code"].get<std::string>()), host.vxId);
  EXPECT_EQ(hub->redeemLinkCode(granted["code"].get<std::string>()), std::nullopt);
}

TEST_F(SignalingHubTest, DevicesThatNeverCameBackAreRemovedAndTheirIdsNeverReused) {
  SignalingLimits limits;
  limits.deviceRetention = std::chrono::hours(2);
  limits.retentionSweep = std::chrono::minutes(10);
  limits.idleTimeout = std::chrono::hours(10);  // the staying device needs no pings here
  makeHub(limits);
  std::vector<std::string> removedIds;
  hub->setDevicesRemovedHandler(
      [&](const std::vector<std::string>& ids) { removedIds.insert(removedIds.end(), ids.begin(), ids.end()); });
  Dev gone = join();
  Dev staying = join();  // online all along, though its last registration is as old
  // Reports the socket as gone, which leaves this device offline while the other stays connected.
  hub->closed(gone.id, 1000, "left");
  sched->advance(std::chrono::minutes(110));
  EXPECT_TRUE(store.find(gone.vxId)) << "still within the retention";
  // 130 minutes have now passed. The retention of 120 is over and a sweep, due every 10 minutes,
  // has had time to run.
  sched->advance(std::chrono::minutes(20));
  EXPECT_FALSE(store.find(gone.vxId));
  EXPECT_TRUE(store.find(staying.vxId)) << "an online device is never removed";
  EXPECT_EQ(removedIds, std::vector<std::string>{gone.vxId});
  // The retired ID is never given to another device.
  DeviceProfile p;
  p.pubkey = kKey;
  // The store itself refuses the ID, even with a different token hash, so removing a device must
  // leave a trace of its ID behind.
  EXPECT_FALSE(store.create(gone.vxId, "another-token-hash", p, 0));
}

TEST_F(SignalingHubTest, IdleTimeoutCountsFromTheLastFrame) {
  makeHub();
  Dev a = join();
  sched->advance(seconds(50));
  send(a, Json{{"t", "ping"}});
  // That is 109 s after joining but only 59 s after the ping, within the default 60 s. Two more
  // seconds make it 61.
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
  // The quiet device once gave the watcher a session: it may be watched.
  send(watcher, Json{{"t", "connect"}, {"req", "r"}, {"host_id", quiet.vxId}});
  send(quiet, Json{{"t", "answer"}, {"req", "r"}, {"accepted", true}});
  send(watcher, Json{{"t", "presence_sub"}, {"ids", Json::array({quiet.vxId})}});
  watcher.peer->takeAll();
  // The clock reaches 12 s. That is past the limit of 10 s for the quiet device, while the watcher
  // is never silent for more than 4 s.
  for (int i = 0; i < 3; ++i) {  // the watcher speaks every 4 s, the other device never
    sched->advance(seconds(4));
    send(watcher, Json{{"t", "ping"}});
  }
  EXPECT_EQ(quiet.peer->closeCode(), close_code::kIdle);
  EXPECT_FALSE(watcher.peer->closeCode());
  bool sawOffline = false;
  // The watcher's own pongs are mixed in with the presence frames, so all of them are searched.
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
  // With the registration these nine pings use up the burst of 10.
  for (int i = 0; i < 9; ++i) send(a, Json{{"t", "ping"}});
  EXPECT_EQ(a.peer->takeAll().size(), 9u);
  send(a, Json{{"t", "ping"}});
  Json err = a.peer->last();
  EXPECT_EQ(err["code"], "rate_limited");
  EXPECT_EQ(err["retry_after"], 1);  // one frame's share: 200 ms, rounded up
  a.peer->takeAll();

  // After a pause, frames go through again and the count starts over.
  sched->advance(milliseconds(400));
  // 400 ms at 5 frames a second give back exactly two frames.
  send(a, Json{{"t", "ping"}});
  send(a, Json{{"t", "ping"}});
  EXPECT_EQ(a.peer->takeAll().size(), 2u);
  // Refused: the first is told, the next nine are dropped quietly...
  for (int i = 0; i < 10; ++i) send(a, Json{{"t", "ping"}});
  // The refusal before the pause no longer counts. If it did, the tenth refusal here would be the
  // eleventh in a row and would already close the socket.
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
  for (int i = 0; i < 20; ++i)
    send(client, Json{{"t", "connect"}, {"req", "r" + std::to_string(i)}, {"host_id", "123456782"}});
  send(client, Json{{"t", "connect"}, {"req", "r20"}, {"host_id", host.vxId}});
  Json err = client.peer->last();
  EXPECT_EQ(err["code"], "rate_limited");
  EXPECT_EQ(err["req"], "r20");
  // 60 s shared among 20 attempts returns one every 3 s. The attempts count although they name an
  // ID other than the host's.
  EXPECT_EQ(err["retry_after"], 3);
  sched->advance(seconds(3));
  send(client, Json{{"t", "connect"}, {"req", "r21"}, {"host_id", host.vxId}});
  EXPECT_EQ(host.peer->last()["t"], "incoming");
}

TEST_F(SignalingHubTest, UnansweredRequestIsForgottenAnAcceptedOneIsKept) {
  SignalingLimits limits;
  // Keeps both silent sockets open while the clock passes the lifetime of a pending request.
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
  // The request is forgotten, so this late answer is not passed on. The ice frame for the accepted
  // one still is, which leaves exactly one frame at the client.
  send(host, Json{{"t", "answer"}, {"req", "late"}, {"accepted", false}, {"reason", "timeout"}});
  send(host, Json{{"t", "ice"}, {"req", "kept"}, {"to", client.vxId}});
  auto frames = client.peer->takeAll();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["t"], "ice");
}

TEST_F(SignalingHubTest, DisposeClosesEverySocketAndRecordsLastSeen) {
  makeHub();
  Dev a = join();
  // Separates the time of registration from the time of closing, so the check on lastSeenMillis
  // can tell which one was stored.
  sched->advance(seconds(30));
  hub->dispose();
  EXPECT_EQ(a.peer->closeCode(), close_code::kGoingAway);
  auto r = store.find(a.vxId);
  ASSERT_TRUE(r);
  // The virtual clock has not moved since dispose, so both times must match to the millisecond.
  EXPECT_EQ(r->lastSeenMillis, nowWallMillis());
  // A socket that opens while the server stops is turned away.
  auto late = std::make_shared<FakeSignalingPeer>();
  hub->open(late);
  EXPECT_EQ(late->closeCode(), close_code::kGoingAway);
}

}  // namespace
}  // namespace vx::server
