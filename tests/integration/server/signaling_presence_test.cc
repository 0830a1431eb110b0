// SPDX-License-Identifier: GPL-3.0-or-later
// Presence through the signaling service over real WebSockets: the answer to
// "presence_sub" and the pushes when a watched device comes and goes.
#include <gtest/gtest.h>

#include <glib.h>

#include "tests/integration/server/signaling_fixture.h"

namespace vx::test {
namespace {

// Milliseconds since the epoch of an ISO-8601 text, or -1.
std::int64_t parseIso(const Json& v) {
  if (!v.is_string()) return -1;
  GDateTime* dt = g_date_time_new_from_iso8601(v.get<std::string>().c_str(), nullptr);
  if (!dt) return -1;
  std::int64_t ms = g_date_time_to_unix(dt) * 1000 + g_date_time_get_microsecond(dt) / 1000;
  g_date_time_unref(dt);
  return ms;
}

Json presenceSub(std::vector<std::string> ids) { return Json{{"t", "presence_sub"}, {"ids", ids}}; }

TEST(SignalingPresence, WatcherSeesStateAtOnceAndEveryComingAndGoing) {
  InProcessServer server;
  Device watcher;
  watcher.join(server.url());
  Device friendDevice;
  friendDevice.join(server.url());
  giveSession(friendDevice, watcher, "req-friend");
  friendDevice.ws->close();
  ASSERT_TRUE(runLoopUntil([&] { return !server->hub().connectionOf(friendDevice.vxId); }));

  const std::int64_t before = g_get_real_time() / 1000;
  watcher.ws->send(presenceSub({friendDevice.vxId, "123456782", friendDevice.vxId}));
  auto first = watcher.ws->nextOf("presence");
  ASSERT_TRUE(first);
  // The duplicate is kept once; a device that never gave the watcher a
  // session (and shares no account with it) is not watched at all.
  ASSERT_EQ((*first)["items"].size(), 1u);
  const Json& known = (*first)["items"][0];
  EXPECT_EQ(keysOf(known), (std::vector<std::string>{"vx_id", "online", "last_seen"}));
  EXPECT_EQ(known["vx_id"], friendDevice.vxId);
  EXPECT_EQ(known["online"], false);
  const std::int64_t lastSeen = parseIso(known["last_seen"]);
  EXPECT_GT(lastSeen, before - 60'000);  // the friend left moments ago
  EXPECT_LE(lastSeen, before);

  // The friend comes online, then leaves again.
  Device back;
  back.join(server.url(), friendDevice.token);
  auto online = watcher.ws->nextOf("presence");
  ASSERT_TRUE(online);
  ASSERT_EQ((*online)["items"].size(), 1u);
  EXPECT_EQ((*online)["items"][0]["vx_id"], friendDevice.vxId);
  EXPECT_EQ((*online)["items"][0]["online"], true);
  EXPECT_GE(parseIso((*online)["items"][0]["last_seen"]), before);

  back.ws->close();
  auto offline = watcher.ws->nextOf("presence");
  ASSERT_TRUE(offline);
  EXPECT_EQ((*offline)["items"][0]["online"], false);
  EXPECT_GE(parseIso((*offline)["items"][0]["last_seen"]), before);
}

TEST(SignalingPresence, AStrangersComingAndGoingCannotBeWatched) {
  InProcessServer server;
  Device watcher;
  watcher.join(server.url());
  Device stranger;
  stranger.join(server.url());
  watcher.ws->send(presenceSub({stranger.vxId}));
  auto answer = watcher.ws->nextOf("presence");
  ASSERT_TRUE(answer);
  EXPECT_TRUE((*answer)["items"].empty());
  stranger.ws->close();
  ASSERT_TRUE(runLoopUntil([&] { return !server->hub().connectionOf(stranger.vxId); }));
  ASSERT_TRUE(watcher.ws->roundTrip());
  EXPECT_EQ(watcher.ws->queued(), 0u) << "no push about the stranger";
}

TEST(SignalingPresence, NewSubscriptionReplacesTheOldOne) {
  InProcessServer server;
  Device watcher;
  watcher.join(server.url());
  Device a;
  a.join(server.url());
  Device b;
  b.join(server.url());
  giveSession(a, watcher, "req-a");
  giveSession(b, watcher, "req-b");

  watcher.ws->send(presenceSub({a.vxId}));
  ASSERT_TRUE(watcher.ws->nextOf("presence"));
  watcher.ws->send(presenceSub({b.vxId}));
  auto now = watcher.ws->nextOf("presence");
  ASSERT_TRUE(now);
  EXPECT_EQ((*now)["items"][0]["online"], true);

  a.ws->close();  // no longer watched: no push
  b.ws->close();  // watched: one push
  auto push = watcher.ws->nextOf("presence");
  ASSERT_TRUE(push);
  EXPECT_EQ((*push)["items"][0]["vx_id"], b.vxId);
  ASSERT_TRUE(watcher.ws->roundTrip());
  EXPECT_EQ(watcher.ws->queued(), 0u);
}

TEST(SignalingPresence, OversizedSubscriptionIsRefused) {
  server::ServerConfig config;
  config.limits.maxPresenceIds = 3;
  InProcessServer server(config);
  Device watcher;
  watcher.join(server.url());
  watcher.ws->send(presenceSub({"1", "2", "3", "4"}));
  auto err = watcher.ws->next();
  ASSERT_TRUE(err);
  EXPECT_EQ((*err)["t"], "error");
  EXPECT_EQ((*err)["code"], "bad_request");
}

}  // namespace
}  // namespace vx::test
