// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/services/signaling/signaling_client.h"
#include "base/virtual_scheduler.h"
#include "tests/support/fake_web_socket_connector.h"
#include "tests/support/log_capture.h"

namespace vx {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::FakeWebSocketChannel;
using test::FakeWebSocketConnector;

constexpr const char* kUrl = "ws://127.0.0.1:8787/v1/ws";

// Only the token varies, so the exact frame expected after a reconnect can be built with the token
// the client should hold by then, as in registration("tok-1").
RegisterMessage registration(std::optional<std::string> token = std::nullopt) {
  return RegisterMessage{"UEs=", std::move(token), "desk", "Debian 12", "1.0.0", true, "hw-1", false};
}

std::string registeredFrame(const std::string& token, const std::string& vxId = "123456782") {
  return SignalingMessage(RegisteredMessage{vxId, token, std::nullopt, IceConfig{}, false, false, ""}).encode();
}

// The value of a finished task, or its exception rethrown.
template <typename T>
T resultOf(Task<T>& task) {
  // The wrapper below is read straight after it starts, which works only if the inner task has
  // already finished. Run the posted work before calling this.
  if (!task.done()) throw std::runtime_error("task still running");
  struct Get {
    // The task is awaited as an rvalue, so treat its result as used up after one call. A task
    // without a value works too, since co_return accepts a void expression.
    static Task<T> run(Task<T>& t) { co_return co_await std::move(t); }
  };
  auto g = Get::run(task);
  return g.await_resume();
}

template <typename T>
ErrorMessage errorOf(Task<T>& task) {
  // Only ErrorMessage is caught. The runtime_error for a task still running passes through and
  // fails the test by itself; a task that succeeds is reported below, and an empty message lets
  // the caller's checks go on.
  try {
    resultOf(task);
  } catch (const ErrorMessage& e) {
    return e;
  }
  ADD_FAILURE() << "expected an ErrorMessage";
  return ErrorMessage();
}

class SignalingClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads jitterMs at each call, so a test can change the jitter after the client
    // exists.
    client = SignalingClient::create(kUrl, connector, [this] { return jitterMs; });
    // Listening starts before any connect(), so the first "connecting" is recorded as well.
    statusSub =
        client->status().listen([this](SignalingStatus s) { events.push_back("status:" + std::string(toName(s))); });
    messageSub = client->messages().listen([this](const SignalingMessage& m) {
      events.push_back("message:" + m.type());
      received.push_back(m);
    });
  }

  // This also runs after the test that has already disposed the client, so dispose() has to accept
  // a second call. The posted work runs while the scheduler and the recording lists still exist.
  void TearDown() override {
    client->dispose();
    sched->runPosted();
  }

  FakeWebSocketChannel& channel() { return connector->last(); }

  // Connects and completes the registration on the first channel.
  void connectAndRegister(const std::string& token = "tok-1") {
    auto result = client->connect(registration());
    // The frame reaches the client at once, and its status can be read without running posted
    // work. The caller's task is checked only after the posted work has run.
    channel().pushText(registeredFrame(token));
    sched->runPosted();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(result.done());
    resultOf(result);
  }

  // Moves time in small steps until a new channel appears; the time taken.
  milliseconds timeToNextConnect(milliseconds limit = seconds(60)) {
    // If no connection appears, the result is the limit, so a missing reconnect shows as a wrong
    // duration and not as a hang. The default of 60 s lies above the longest back-off tested,
    // 30999 ms.
    const std::size_t before = connector->connectCount();
    milliseconds waited{0};
    while (connector->connectCount() == before && waited < limit) {
      // Steps of 1 ms make the result exact: a reconnect due after 1 s gives 1000. Posted work
      // runs within each step, so a connection it opens is counted at the time it was due.
      sched->advance(milliseconds(1));
      sched->runPosted();
      waited += milliseconds(1);
    }
    return waited;
  }

  // Members are destroyed in reverse order: the subscriptions go first, before the lists they
  // write to and the client, and the scheduler goes last, after everything that may hold a timer.
  ScopedVirtualScheduler sched;
  test::LogCapture logs;
  std::shared_ptr<FakeWebSocketConnector> connector = std::make_shared<FakeWebSocketConnector>();
  int jitterMs = 0;
  std::shared_ptr<SignalingClient> client;
  std::vector<std::string> events;
  std::vector<SignalingMessage> received;
  Subscription statusSub;
  Subscription messageSub;
};

TEST_F(SignalingClientTest, RegistersOnConnectAndPublishesStatusBeforeTheMessage) {
  auto result = client->connect(registration());
  EXPECT_EQ(client->currentStatus(), SignalingStatus::connecting);
  ASSERT_EQ(connector->channels().size(), 1u);
  EXPECT_EQ(channel().url(), kUrl);
  // The registration is sent within connect() itself; no posted work has run yet.
  ASSERT_EQ(channel().sent().size(), 1u);
  EXPECT_EQ(channel().sent()[0], SignalingMessage(registration()).encode());

  channel().pushText(registeredFrame("tok-1"));
  sched->runPosted();

  ASSERT_TRUE(result.done());
  EXPECT_EQ(resultOf(result).vxId, "123456782");
  EXPECT_EQ(client->currentStatus(), SignalingStatus::connected);
  ASSERT_TRUE(client->lastRegistered());
  EXPECT_EQ(client->lastRegistered()->deviceToken, "tok-1");
  EXPECT_EQ(events, (std::vector<std::string>{"status:connecting", "status:connected", "message:registered"}));
}

TEST_F(SignalingClientTest, RegistrationTimesOutAfter15sButTheConnectionStaysAndALateRegisteredCounts) {
  auto result = client->connect(registration());
  // 14999 ms leaves the result pending; the 1 ms added below lands exactly on the 15 s limit.
  sched->advance(milliseconds(14999));
  sched->runPosted();
  EXPECT_FALSE(result.done());
  sched->advance(milliseconds(1));
  sched->runPosted();
  ASSERT_TRUE(result.done());
  ErrorMessage e = errorOf(result);
  EXPECT_EQ(e.code, "timeout");
  EXPECT_EQ(e.message, "signaling timeout");
  EXPECT_EQ(client->currentStatus(), SignalingStatus::connecting);
  EXPECT_FALSE(channel().isClosed());

  // The caller's result has already failed, so the late answer shows only in the status and the
  // message stream, on the same channel.
  channel().pushText(registeredFrame("late"));
  EXPECT_EQ(client->currentStatus(), SignalingStatus::connected);
  EXPECT_EQ(received.size(), 1u);
  EXPECT_EQ(connector->channels().size(), 1u);
}

TEST_F(SignalingClientTest, ServiceErrorWithoutReqFailsTheRegistrationOneWithReqIsOnlyPublished) {
  auto result = client->connect(registration());
  // An error with "req" answers some other request, so the registration keeps waiting.
  channel().pushText(R"({"t":"error","req":"r-9","code":"host_offline","message":"gone"})");
  sched->runPosted();
  EXPECT_FALSE(result.done());

  channel().pushText(R"({"t":"error","code":"bad_register","message":"no key","retry_after":5})");
  sched->runPosted();
  ASSERT_TRUE(result.done());
  // The 5 comes from "retry_after". The error ends the caller's wait but not the connection, hence
  // the status is still connecting below.
  EXPECT_EQ(errorOf(result), ErrorMessage("bad_register", "no key", 5));
  EXPECT_EQ(events, (std::vector<std::string>{"status:connecting", "message:error", "message:error"}));
  EXPECT_EQ(client->currentStatus(), SignalingStatus::connecting);
}

TEST_F(SignalingClientTest, EndOfStreamBeforeRegistrationFailsWithClosedAndLogsTheCloseLine) {
  auto result = client->connect(registration());
  channel().pushClose(4000, "going away");
  sched->runPosted();
  ASSERT_TRUE(result.done());
  ErrorMessage e = errorOf(result);
  EXPECT_EQ(e.code, "closed");
  EXPECT_EQ(e.message, "connection closed");
  // A close from the service fills code and reason and leaves error as null; a stream error, in
  // the next test, does the reverse.
  EXPECT_TRUE(logs.contains(std::string("signaling closed: url=") + kUrl + " code=4000 reason=going away error=null"));
  EXPECT_EQ(client->currentStatus(), SignalingStatus::disconnected);
}

TEST_F(SignalingClientTest, StreamErrorIsLoggedAndEndsTheConnectionOnce) {
  auto result = client->connect(registration());
  channel().pushError("connection refused");
  sched->runPosted();
  ASSERT_TRUE(result.done());
  // The caller gets the socket's own error here, not the ErrorMessage "closed" that a plain end of
  // stream gives.
  EXPECT_THROW(resultOf(result), WebSocketError);
  EXPECT_TRUE(logs.contains("signaling error: connection refused"));
  EXPECT_EQ(logs.count("signaling closed: "), 1u) << "the end after the error is not a second close";
  EXPECT_TRUE(
      logs.contains(std::string("signaling closed: url=") + kUrl + " code=null reason=null error=connection refused"));
  EXPECT_EQ(events, (std::vector<std::string>{"status:connecting", "status:disconnected"}));
  EXPECT_EQ(channel().listenerCount(), 0u);
}

TEST_F(SignalingClientTest, ConnectorThatThrowsRunsTheCloseHandlerAndSchedulesAReconnection) {
  connector->refuseWith("bad url");
  auto result = client->connect(registration());
  sched->runPosted();
  ASSERT_TRUE(result.done());
  EXPECT_THROW(resultOf(result), WebSocketError);
  EXPECT_TRUE(logs.contains("error=bad url"));
  EXPECT_EQ(client->currentStatus(), SignalingStatus::disconnected);

  // The refusal is lifted before time moves, so the attempt already scheduled succeeds. With
  // jitter 0 the first back-off is exactly 1 s.
  connector->refuseWith(std::nullopt);
  EXPECT_EQ(timeToNextConnect(), seconds(1));
  EXPECT_EQ(channel().sent()[0], SignalingMessage(registration()).encode());
}

TEST_F(SignalingClientTest, UndecodableFramesAreLoggedAndDroppedTheConnectionIsKept) {
  connectAndRegister();
  // Removes the "registered" message, so that the single one counted below is the pong.
  received.clear();
  channel().pushText("not json");
  channel().pushText(R"({"t":42})");
  channel().pushBinary(std::string("\x01\x02", 2));
  // A valid frame after three bad ones (no JSON, a numeric type, binary) shows that the client
  // still reads the channel.
  channel().pushText(R"({"t":"pong","ts":3})");
  EXPECT_EQ(logs.count("signaling decode error: "), 3u);
  EXPECT_TRUE(logs.contains("signaling decode error: binary frame"));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], SignalingMessage(PongMessage{3}));
  EXPECT_EQ(client->currentStatus(), SignalingStatus::connected);
  EXPECT_FALSE(channel().isClosed());
}

TEST_F(SignalingClientTest, PingsEvery20sOnlyWhileRegistered) {
  auto result = client->connect(registration());
  // 14 s stays below the 15 s registration limit, so the registration is still pending when the
  // answer comes.
  sched->advance(seconds(14));
  sched->runPosted();
  EXPECT_EQ(channel().sent().size(), 1u) << "no ping before registration";

  // The ping period counts from this point: 19 s later there is none, at 20 s the first.
  channel().pushText(registeredFrame("tok"));
  sched->advance(seconds(19));
  EXPECT_EQ(channel().sent().size(), 1u);
  sched->advance(seconds(1));
  ASSERT_EQ(channel().sent().size(), 2u);
  EXPECT_EQ(channel().sent()[1], R"({"t":"ping"})");
  sched->advance(seconds(40));
  // One registration and three pings, at 20, 40 and 60 s after registering.
  EXPECT_EQ(channel().sent().size(), 4u);

  auto& first = channel();
  first.pushClose(1001, "");
  sched->advance(milliseconds(999));  // below the 1 s back-off
  EXPECT_EQ(first.sent().size(), 4u);
  EXPECT_EQ(connector->channels().size(), 1u);
}

TEST_F(SignalingClientTest, ReconnectionBackOffDoublesTo30sPlusJitterAndResetsAfterRegistration) {
  connectAndRegister();
  for (int jitter : {0, 999}) {
    SCOPED_TRACE(jitter);
    // Set before the close, so that the first delay of the round already contains it.
    jitterMs = jitter;
    channel().pushClose(1001, "restart");
    std::vector<long> delays;
    for (int attempt = 0; attempt < 7; ++attempt) {
      delays.push_back(static_cast<long>(timeToNextConnect().count()));
      ASSERT_EQ(channel().sent()[0], SignalingMessage(registration("tok-1")).encode());
      // Six attempts fail and the seventh channel stays open, to be registered after the loop.
      if (attempt < 6) channel().pushClose();  // the service is still away
    }
    const long j = jitter;
    // The delay doubles from 1000 and is capped before the jitter is added: 16000 doubled is
    // 32000, cut to 30000, and with jitter 999 the wait is 30999. The second round starts at 1000
    // again because the first ended with a registration.
    EXPECT_EQ(delays, (std::vector<long>{1000 + j, 2000 + j, 4000 + j, 8000 + j, 16000 + j, 30000 + j, 30000 + j}));
    // The log is not cleared between rounds, so the count grows from 6 to 12. The first close of
    // each round hits a registered connection and is no failed reconnect.
    EXPECT_EQ(logs.count("reconnect failed: ErrorMessage(closed: connection closed)"), jitter == 0 ? 6u : 12u);
    // A successful registration starts the sequence over.
    channel().pushText(registeredFrame("tok-1"));
    sched->runPosted();
    EXPECT_EQ(client->currentStatus(), SignalingStatus::connected);
  }
}

TEST_F(SignalingClientTest, DefaultJitterKeepsTheFirstReconnectionBetween1And2Seconds) {
  // The fixture's own client never connects in this test, so channel() is this client's channel
  // although both share the connector.
  auto plain = SignalingClient::create(kUrl, connector);
  for (int round = 0; round < 20; ++round) {
    // Replaces the unregistered connection left by the previous round; registering then brings the
    // back-off back to its first step.
    auto result = plain->connect(registration());
    channel().pushText(registeredFrame("t"));
    channel().pushClose(1001, "");
    const auto waited = timeToNextConnect();
    EXPECT_GE(waited, seconds(1));
    EXPECT_LE(waited, milliseconds(1999));
  }
  // TearDown disposes only the fixture's client, so this one has to be ended here.
  plain->dispose();
  sched->runPosted();
}

TEST_F(SignalingClientTest, ReRegistersAfterReconnectWithTheLatestNonEmptyToken) {
  auto result = client->connect(registration());
  channel().pushText(registeredFrame("tok-1"));
  EXPECT_EQ(client->registerMessage()->deviceToken, "tok-1");

  channel().pushClose(1006, "");
  timeToNextConnect();
  ASSERT_EQ(connector->channels().size(), 2u);
  // The caller registered without a token; the one sent now came from the service's answer.
  EXPECT_EQ(channel().sent()[0], SignalingMessage(registration("tok-1")).encode());

  // An empty token in "registered" leaves the held one alone.
  channel().pushText(registeredFrame(""));
  EXPECT_EQ(client->registerMessage()->deviceToken, "tok-1");
  channel().pushClose(1006, "");
  timeToNextConnect();
  EXPECT_EQ(channel().sent()[0], SignalingMessage(registration("tok-1")).encode());
  EXPECT_EQ(events, (std::vector<std::string>{"status:connecting", "status:connected", "message:registered",
                                              "status:disconnected", "status:connecting", "status:connected",
                                              "message:registered", "status:disconnected", "status:connecting"}));
}

TEST_F(SignalingClientTest, UpdateRegistrationSendsAtOnceOnlyWhenConnected) {
  auto result = client->connect(registration());
  RegisterMessage update = registration();
  update.acceptsIncoming = false;
  auto whileConnecting = client->updateRegistration(update);
  EXPECT_EQ(channel().sent().size(), 1u) << "nothing sent while connecting";

  channel().pushText(registeredFrame("tok-1"));
  RegisterMessage again = registration();
  again.trusted = true;
  // This update carries no token, yet the frame sent must contain the held "tok-1".
  auto whileConnected = client->updateRegistration(again);
  ASSERT_EQ(channel().sent().size(), 2u);
  EXPECT_EQ(channel().sent()[1], SignalingMessage(again.copyWith("tok-1")).encode())
      << "the held token goes with an update that has none";

  events.clear();
  channel().pushText(registeredFrame("tok-1"));
  // The client is already connected, so a repeated "registered" is published only as a message.
  EXPECT_EQ(events, std::vector<std::string>{"message:registered"}) << "no status repeat";

  channel().pushClose(1001, "");
  RegisterMessage offline = registration("tok-2");
  offline.deviceName = "laptop";
  auto whileDisconnected = client->updateRegistration(offline);
  // channel() is still the closed one here: its two frames are the registration and the earlier
  // update.
  EXPECT_EQ(channel().sent().size(), 2u);
  timeToNextConnect();
  // The update made offline is what the reconnect sends, with its own token "tok-2" in place of
  // the held "tok-1".
  EXPECT_EQ(channel().sent()[0], SignalingMessage(offline).encode());
}

TEST_F(SignalingClientTest, SendWritesWhileConnectingAndDropsWithoutAChannel) {
  // Sending without a connection neither opens one nor keeps the message: the first frame after
  // connect() is the registration, and the next is the one sent after it.
  client->send(ByeMessage{"r", "2", "network"});
  EXPECT_TRUE(logs.contains("signaling send while disconnected: bye"));
  EXPECT_EQ(connector->channels().size(), 0u);

  auto result = client->connect(registration());
  client->send(ConnectMessage{"r", "2", RemotePeer{}, {}, ConnectAuth{}});
  ASSERT_EQ(channel().sent().size(), 2u);
  EXPECT_EQ(channel().sent()[1], SignalingMessage(ConnectMessage{"r", "2", RemotePeer{}, {}, ConnectAuth{}}).encode());

  channel().pushClose();
  logs.clear();
  client->send(PingMessage{});
  EXPECT_TRUE(logs.contains("signaling send while disconnected: ping"));
}

TEST_F(SignalingClientTest, SubscribePresenceSendsOnlyANonEmptyList) {
  connectAndRegister();
  client->subscribePresence({});
  // The one frame is the registration.
  EXPECT_EQ(channel().sent().size(), 1u);
  client->subscribePresence({"987654324", "123456782"});
  ASSERT_EQ(channel().sent().size(), 2u);
  EXPECT_EQ(channel().sent()[1], R"({"t":"presence_sub","ids":["987654324","123456782"]})");
}

TEST_F(SignalingClientTest, CloseStopsEverythingAndNothingReopens) {
  connectAndRegister();
  auto& ch = channel();
  auto closing = client->close();
  sched->runPosted();
  ASSERT_TRUE(closing.done());
  resultOf(closing);
  EXPECT_TRUE(ch.closedLocally());
  EXPECT_EQ(ch.closeCode(), kWebSocketCloseNormal);
  EXPECT_EQ(ch.listenerCount(), 0u);
  EXPECT_EQ(client->currentStatus(), SignalingStatus::disconnected);
  EXPECT_EQ(sched->pendingTimers(), 0u);
  EXPECT_FALSE(logs.contains("signaling closed: ")) << "close() is not a drop";

  // 600 s is far beyond both the 20 s ping period and the 30 s back-off cap, so a timer left
  // behind would show.
  sched->advance(seconds(600));
  EXPECT_EQ(connector->channels().size(), 1u);
  EXPECT_EQ(ch.sent().size(), 1u) << "no pings after close";
}

TEST_F(SignalingClientTest, CloseWhileWaitingToReconnectCancelsTheAttempt) {
  connectAndRegister();
  channel().pushClose(1006, "");
  EXPECT_GT(sched->pendingTimers(), 0u);
  auto closing = client->close();
  sched->runPosted();
  EXPECT_EQ(sched->pendingTimers(), 0u);
  // The cancelled attempt was due after 1 s; the channel count stays at the original connection.
  sched->advance(seconds(120));
  EXPECT_EQ(connector->channels().size(), 1u);
}

TEST_F(SignalingClientTest, CloseBeforeRegistrationFailsThePendingResultAtOnce) {
  auto result = client->connect(registration());
  // No answer has come yet, so the caller must get the same "closed" error as when the service
  // ends the connection.
  auto closing = client->close();
  sched->runPosted();
  ASSERT_TRUE(result.done());
  EXPECT_EQ(errorOf(result).code, "closed");
  EXPECT_EQ(sched->pendingTimers(), 0u) << "the 15 s limit is gone too";
}

TEST_F(SignalingClientTest, ConnectAfterCloseWorksAgain) {
  connectAndRegister();
  auto closing = client->close();
  sched->runPosted();
  auto result = client->connect(registration());
  channel().pushText(registeredFrame("tok-2"));
  sched->runPosted();
  ASSERT_TRUE(result.done());
  EXPECT_EQ(resultOf(result).deviceToken, "tok-2");
  channel().pushClose(1006, "");
  EXPECT_EQ(timeToNextConnect(), seconds(1)) << "the closed flag was cleared";
}

TEST_F(SignalingClientTest, ConnectAgainReplacesTheConnectionAndEndsItsPendingRegistration) {
  auto firstResult = client->connect(registration());
  auto& first = channel();
  auto result = client->connect(registration());
  sched->runPosted();
  ASSERT_TRUE(firstResult.done()) << "the replaced connection's caller is not left waiting";
  EXPECT_EQ(errorOf(firstResult).code, "closed");
  EXPECT_TRUE(first.closedLocally());
  EXPECT_EQ(first.listenerCount(), 0u);
  ASSERT_EQ(connector->channels().size(), 2u);
  // Goes to the second channel; the first has no listeners left.
  channel().pushText(registeredFrame("tok-1"));
  sched->runPosted();
  EXPECT_EQ(resultOf(result).vxId, "123456782");
  // A second timer would be a leftover 15 s limit from either connection, or a reconnect for the
  // replaced one.
  EXPECT_EQ(sched->pendingTimers(), 1u) << "only the ping timer";
}

TEST_F(SignalingClientTest, DisposeClosesTheStreamsAndLeavesNoTimers) {
  connectAndRegister();
  auto& ch = channel();
  client->dispose();
  sched->runPosted();
  // The fixture still holds both subscriptions, so it is dispose() that removes the listeners.
  EXPECT_EQ(client->status().listenerCount(), 0u);
  EXPECT_EQ(client->messages().listenerCount(), 0u);
  EXPECT_TRUE(ch.closedLocally());
  EXPECT_EQ(sched->pendingTimers(), 0u);
  events.clear();
  // A frame that arrives after disposal must reach nobody.
  ch.pushText(registeredFrame("x"));
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace vx
