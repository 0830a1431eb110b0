// SPDX-License-Identifier: GPL-3.0-or-later
// Session requests through the signaling service over real WebSockets: the
// full connect -> incoming -> answer -> sdp/ice -> bye relay, the error
// answers, spoofed sender identities and relays outside a request.
#include <gtest/gtest.h>

#include "tests/integration/server/signaling_fixture.h"

namespace vx::test {
namespace {

// Opens session requests between registered devices and follows what the server passes on,
// changes, refuses or drops. A "connect" creates the request under an ID chosen by the sender, and
// later frames travel between its two parties under that ID until a "bye" or a refusing answer
// ends it. To prove that nothing was delivered, a test makes a round trip on the sender's socket,
// so the server has handled the frame, then one on the receiver's, and finds its queue empty. The
// order of those two matters.
Json connectFrame(const std::string& req, const std::string& hostId, Json from = Json::object()) {
  return Json{{"t", "connect"},
              {"req", req},
              {"host_id", hostId},
              {"from", std::move(from)},
              {"rights", Json::array({"control", "files"})},
              {"auth", Json{{"kind", "session"}, {"nonce", "bm9uY2U="}, {"proof", "cHJvb2Y="}}}};
}

// Adds the payload that belongs to the type; any other type gets just the common fields. "to" has
// to name the other party of the request, or the server drops the frame.
Json relayFrame(const std::string& type, const std::string& req, const std::string& to) {
  Json j{{"t", type}, {"req", req}, {"to", to}};
  if (type == "sdp") j["desc"] = Json{{"type", "offer"}, {"sdp", "v=0\r\n"}};
  if (type == "ice")
    j["cand"] =
        Json{{"candidate", "candidate:1 1 UDP 1 127.0.0.1 5000 typ host"}, {"sdpMid", nullptr}, {"sdpMLineIndex", 0}};
  if (type == "bye") j["reason"] = "ended_by_client";
  return j;
}

// GoogleTest builds a new fixture for each test, so requests, rate limits and counters start
// fresh. The server is declared first and so destroyed last, after the devices connected to it.
class SignalingRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    client.join(server.url());
    host.join(server.url());
  }
  InProcessServer server;
  Device client;
  Device host;
};

TEST_F(SignalingRelay, FullSessionIsRelayedBetweenTheTwoDevices) {
  const std::string req = "9b2f4c1e-7d3a-4b8e-9f0a-1c2d3e4f5a6b";
  client.ws->send(connectFrame(req, host.vxId,
                               Json{{"vx_id", client.vxId},
                                    {"name", "Ada Lovelace"},
                                    {"initials", "AL"},
                                    {"pubkey", client.pubkey},
                                    {"platform", "linux"}}));
  auto incoming = host.ws->nextOf("incoming");
  ASSERT_TRUE(incoming);
  // "host_id" is not passed on, and "expires_in" is added by the server.
  EXPECT_EQ(keysOf(*incoming), (std::vector<std::string>{"t", "req", "from", "rights", "auth", "expires_in"}));
  EXPECT_EQ((*incoming)["req"], req);
  EXPECT_EQ((*incoming)["from"], (Json{{"vx_id", client.vxId},
                                       {"name", "Ada Lovelace"},
                                       {"initials", "AL"},
                                       {"pubkey", client.pubkey},
                                       {"platform", "linux"}}));
  EXPECT_EQ((*incoming)["rights"], Json::array({"control", "files"}));
  EXPECT_EQ((*incoming)["auth"], (Json{{"kind", "session"}, {"nonce", "bm9uY2U="}, {"proof", "cHJvb2Y="}}));
  EXPECT_EQ((*incoming)["expires_in"], 60);

  // The answer has no "to": the server finds the client through "req" alone.
  const Json answer{{"t", "answer"},     {"req", req},
                    {"accepted", true},  {"rights", Json::array({"control"})},
                    {"reason", nullptr}, {"host_pubkey", host.pubkey}};
  host.ws->send(answer);
  auto gotAnswer = client.ws->nextOf("answer");
  ASSERT_TRUE(gotAnswer);
  EXPECT_EQ(*gotAnswer, answer);
  EXPECT_EQ(keysOf(*gotAnswer), keysOf(answer));

  // Offer from the client, answer and candidates both ways, then bye.
  struct Step {
    Device* from;
    Device* to;
    const char* type;
  } steps[] = {{&client, &host, "sdp"},
               {&host, &client, "sdp"},
               {&client, &host, "ice"},
               {&host, &client, "ice"},
               {&client, &host, "bye"}};
  // Waiting for each frame before sending the next keeps the steps in order. "bye" has to come
  // last because it ends the request.
  for (const auto& s : steps) {
    const Json frame = relayFrame(s.type, req, s.to->vxId);
    s.from->ws->send(frame);
    auto got = s.to->ws->nextOf(s.type);
    ASSERT_TRUE(got) << s.type;
    EXPECT_EQ(*got, frame) << s.type;
    EXPECT_EQ(keysOf(*got), keysOf(frame)) << s.type;
  }

  // After "bye" the request is over: nothing more goes through under it.
  const auto droppedBefore = server->hub().stats().droppedRelays;
  host.ws->send(relayFrame("ice", req, client.vxId));
  // The host's round trip comes first, so the late frame has been handled before the client's
  // queue is looked at.
  ASSERT_TRUE(host.ws->roundTrip());
  ASSERT_TRUE(client.ws->roundTrip());
  EXPECT_EQ(client.ws->queued(), 0u);
  EXPECT_EQ(server->hub().stats().droppedRelays, droppedBefore + 1);
}

TEST_F(SignalingRelay, SpoofedSenderIdentityIsReplacedByTheRegisteredOne) {
  // The victim is a registered device, so the claimed ID and key are real ones and cannot be
  // refused merely as malformed.
  Device victim;
  victim.join(server.url());
  client.ws->send(
      connectFrame("req-spoof", host.vxId,
                   Json{{"vx_id", victim.vxId}, {"name", "Victim"}, {"initials", "V"}, {"pubkey", victim.pubkey}}));
  auto incoming = host.ws->nextOf("incoming");
  ASSERT_TRUE(incoming);
  EXPECT_EQ((*incoming)["from"]["vx_id"], client.vxId);
  EXPECT_EQ((*incoming)["from"]["pubkey"], client.pubkey);
  EXPECT_EQ((*incoming)["from"]["name"], "Victim");  // a name is only a claim; the ID is what counts
  // A platform that was not sent is left out, whereas a missing name or initials become empty
  // strings, as the bare "connect" below shows.
  EXPECT_FALSE((*incoming)["from"].contains("platform"));

  // A "connect" without "from" or "auth" still names its real sender.
  client.ws->send(Json{{"t", "connect"}, {"req", "req-bare"}, {"host_id", host.vxId}});
  incoming = host.ws->nextOf("incoming");
  ASSERT_TRUE(incoming);
  EXPECT_EQ((*incoming)["from"],
            (Json{{"vx_id", client.vxId}, {"name", ""}, {"initials", ""}, {"pubkey", client.pubkey}}));
  EXPECT_EQ((*incoming)["auth"], (Json{{"kind", "session"}, {"nonce", ""}, {"proof", ""}}));
  EXPECT_EQ((*incoming)["rights"], Json::array());
}

TEST_F(SignalingRelay, RelaysOutsideTheRequestArePassedToNobody) {
  Device third;
  third.join(server.url());
  const std::string req = "req-1";
  client.ws->send(connectFrame(req, host.vxId));
  ASSERT_TRUE(host.ws->nextOf("incoming"));

  // The cases fail for different reasons: a sender outside the request, an answer from the side
  // that asked, a "to" that is not the other party, or an unknown request ID.
  struct Case {
    const char* what;
    Device* sender;
    Json frame;
  } cases[] = {
      {"third device answers", &third, Json{{"t", "answer"}, {"req", req}, {"accepted", true}}},
      {"client answers its own request", &client, Json{{"t", "answer"}, {"req", req}, {"accepted", true}}},
      {"third device sends sdp to the host", &third, relayFrame("sdp", req, host.vxId)},
      {"third device sends ice to the client", &third, relayFrame("ice", req, client.vxId)},
      {"client sends sdp to a third device", &client, relayFrame("sdp", req, third.vxId)},
      {"host sends bye to itself", &host, relayFrame("bye", req, host.vxId)},
      {"unknown request", &client, relayFrame("sdp", "no-such-req", host.vxId)},
  };
  std::uint64_t dropped = server->hub().stats().droppedRelays;
  for (auto& c : cases) {
    c.sender->ws->send(c.frame);
    // The counter is read only after the round trip, when the server has handled the frame. Each
    // case must add exactly one drop.
    ASSERT_TRUE(c.sender->ws->roundTrip()) << c.what;
    EXPECT_EQ(server->hub().stats().droppedRelays, ++dropped) << c.what;
  }
  // Every device's next frame is the answer to its own ping: nothing was
  // delivered to anyone before it.
  for (Device* d : {&client, &host, &third}) {
    ASSERT_TRUE(d->ws->roundTrip());
    EXPECT_EQ(d->ws->queued(), 0u) << d->vxId;
  }
  // The real pair still relays.
  host.ws->send(relayFrame("sdp", req, client.vxId));
  // The host never answered, and the relay still passes: it needs the request to be open, not
  // accepted. It also shows that the client's own "answer" and the host's misdirected "bye" did
  // not end the request.
  EXPECT_TRUE(client.ws->nextOf("sdp"));
}

TEST_F(SignalingRelay, RefusingAnswerEndsTheRequest) {
  client.ws->send(connectFrame("req-2", host.vxId));
  ASSERT_TRUE(host.ws->nextOf("incoming"));
  host.ws->send(
      Json{{"t", "answer"}, {"req", "req-2"}, {"accepted", false}, {"rights", Json::array()}, {"reason", "declined"}});
  auto answer = client.ws->nextOf("answer");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["reason"], "declined");
  // The same frame would have passed while the request was open; after the refusal it must not
  // reach the host.
  client.ws->send(relayFrame("sdp", "req-2", host.vxId));
  ASSERT_TRUE(client.ws->roundTrip());
  ASSERT_TRUE(host.ws->roundTrip());
  EXPECT_EQ(host.ws->queued(), 0u);
}

TEST_F(SignalingRelay, ConnectErrorsNameTheRequest) {
  Device gone;
  gone.join(server.url());
  gone.ws->close();
  // Without this wait the hub could still hold the closed socket, and the last case would find the
  // device online.
  ASSERT_TRUE(runLoopUntil([&] { return !server->hub().connectionOf(gone.vxId); }));

  // A device that has registered stays known after it disconnects, which is what separates
  // "host_offline" from "unknown_host".
  struct Case {
    const char* what;
    std::string hostId;
    const char* code;
  } cases[] = {
      {"well-formed ID nobody has", "123456782", "unknown_host"},
      {"not an ID at all", "hello", "unknown_host"},
      {"known device, not connected", gone.vxId, "host_offline"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new ID for each case ties the error to the "connect" just sent.
    const std::string req = "req-err-" + std::to_string(n++);
    client.ws->send(connectFrame(req, c.hostId));
    auto err = client.ws->nextOf("error");
    ASSERT_TRUE(err) << c.what;
    EXPECT_EQ((*err)["req"], req) << c.what;
    EXPECT_EQ((*err)["code"], c.code) << c.what;
    EXPECT_FALSE(err->contains("retry_after")) << c.what;
  }
}

TEST(SignalingRateLimits, TooManyConnectsAreRefusedWithRetryAfter) {
  server::ServerConfig config;
  config.limits.connectsPerMinute = 3;
  config.limits.requestsPerHostPerMinute = 2;
  InProcessServer server(config);
  Device host;
  host.join(server.url());
  Device a;
  a.join(server.url());
  Device b;
  b.join(server.url());

  // The host takes two requests a minute, whoever sends them.
  a.ws->send(connectFrame("a-1", host.vxId));
  b.ws->send(connectFrame("b-1", host.vxId));
  // Both requests must have reached the host before a-2 is sent. They come over different sockets,
  // so their order is open, and either one could otherwise still be under way.
  ASSERT_TRUE(host.ws->nextOf("incoming"));
  ASSERT_TRUE(host.ws->nextOf("incoming"));
  // a has used one of its three attempts, so only the host's limit can refuse this one.
  a.ws->send(connectFrame("a-2", host.vxId));
  auto err = a.ws->nextOf("error");
  ASSERT_TRUE(err);
  EXPECT_EQ((*err)["req"], "a-2");
  EXPECT_EQ((*err)["code"], "rate_limited");
  EXPECT_GE((*err)["retry_after"].get<int>(), 1);
  // Two requests a minute free a place every 60 / 2 = 30 seconds, the longest wait to expect.
  EXPECT_LE((*err)["retry_after"].get<int>(), 30);

  // A sender has three attempts a minute, whether or not they reach anyone.
  a.ws->send(connectFrame("a-3", "123456782"));
  EXPECT_EQ((*a.ws->nextOf("error"))["code"], "unknown_host");
  // a-1, a-2 and a-3 have used up the three attempts. If the refused a-2 did not count, this would
  // be the third and come back as "unknown_host".
  a.ws->send(connectFrame("a-4", "123456782"));
  err = a.ws->nextOf("error");
  ASSERT_TRUE(err);
  EXPECT_EQ((*err)["code"], "rate_limited");
  EXPECT_EQ((*err)["req"], "a-4");
  EXPECT_GE((*err)["retry_after"].get<int>(), 1);
  // Three attempts a minute give 60 / 3 = 20 seconds at most.
  EXPECT_LE((*err)["retry_after"].get<int>(), 20);
  EXPECT_EQ(keysOf(*err), (std::vector<std::string>{"t", "req", "code", "message", "retry_after"}));
}

TEST_F(SignalingRelay, RequestIdOfAnotherPairCannotBeTakenOver) {
  Device third;
  third.join(server.url());
  client.ws->send(connectFrame("shared", host.vxId));
  // The client's request must exist before the third device sends the same ID, as nothing orders
  // frames from two sockets.
  ASSERT_TRUE(host.ws->nextOf("incoming"));
  third.ws->send(connectFrame("shared", host.vxId));
  auto err = third.ws->nextOf("error");
  ASSERT_TRUE(err);
  EXPECT_EQ((*err)["code"], "bad_request");
  EXPECT_EQ((*err)["req"], "shared");
  // The original pair is untouched.
  host.ws->send(relayFrame("sdp", "shared", client.vxId));
  // Had the third device taken the ID over, the client would no longer be a party and this frame
  // would be dropped.
  EXPECT_TRUE(client.ws->nextOf("sdp"));
}

}  // namespace
}  // namespace vx::test
