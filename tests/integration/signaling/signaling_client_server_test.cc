// SPDX-License-Identifier: GPL-3.0-or-later
// The signaling client over libsoup against the real vexel-server, run as a
// child process on a free loopback port with its database in a temporary
// directory.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/services/signaling/net/soup_web_socket_connector.h"
#include "app/services/signaling/signaling_client.h"
#include "base/random_source.h"
#include "protocol/vx_ids.h"
#include "tests/support/log_capture.h"
#include "tests/support/loop.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// The text is 44 characters long, the base64 form of 32 bytes. g_base64_encode allocates its
// result, so it is copied into a std::string before g_free releases it.
std::string randomPubkey() {
  std::array<std::uint8_t, 32> bytes{};
  RandomSource::secure().fill(bytes);
  gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
  std::string out(b64);
  g_free(b64);
  return out;
}

// Each call draws a new key, even when a token is passed. A device that registers again with its
// token therefore presents a different key, and an id that stays the same was found through the
// token.
RegisterMessage registration(std::optional<std::string> token = std::nullopt) {
  return RegisterMessage{randomPubkey(), std::move(token), "test desk", "Debian 12", "1.0.0", true, "", false};
}

// One device: a client plus everything it published.
struct Device {
  // Both listeners are attached before connect() is called, so the lists hold the very first
  // status and message. They capture this, so a Device must stay where it was built and must not
  // be copied or moved.
  explicit Device(const std::string& url)
      : client(SignalingClient::create(url, std::make_shared<SoupWebSocketConnector>())),
        statusSub(client->status().listen([this](SignalingStatus s) { statuses.push_back(s); })),
        messageSub(client->messages().listen([this](const SignalingMessage& m) { messages.push_back(m); })) {}
  // Disposing comes first, while the listeners and both lists still exist, because the loop that
  // runs afterwards may still deliver something to them.
  ~Device() {
    client->dispose();
    test::runLoopFor(50ms);  // lets the close handshake go out
  }

  // The task stays in a local variable so that it lives for the whole wait of up to 15 s. The
  // reply is also published as a message, so after this call count<RegisteredMessage>() is already
  // 1.
  RegisteredMessage connect(RegisterMessage reg) {
    auto task = client->connect(std::move(reg));
    return test::await(task, 15s);
  }
  template <typename T>
  std::size_t count() const {
    std::size_t n = 0;
    for (const auto& m : messages) n += m.is<T>();
    return n;
  }
  // Returns the nth message of type T, counted from 1 over everything received so far, so a
  // message that came before the call also satisfies it; null when the limit passes first. The
  // pointer comes from an element of messages, and a later push_back can move the elements: read
  // it before the loop runs again.
  template <typename T>
  const T* waitFor(std::size_t nth = 1, std::chrono::milliseconds limit = 10s) {
    if (!test::runLoopUntil([&] { return count<T>() >= nth; }, limit)) return nullptr;
    std::size_t seen = 0;
    for (const auto& m : messages) {
      if (m.is<T>() && ++seen == nth) return m.as<T>();
    }
    return nullptr;
  }

  std::shared_ptr<SignalingClient> client;
  std::vector<SignalingStatus> statuses;
  std::vector<SignalingMessage> messages;
  // Declared after the two lists, so the subscriptions are destroyed before the lists that their
  // listeners write to.
  Subscription statusSub;
  Subscription messageSub;
};

// A test creates its Device objects as locals, so they are gone before the server and the
// directory are destroyed. The server is declared after dir and goes before it, which keeps the
// database directory in place for as long as the server object exists.
class SignalingClientServerTest : public ::testing::Test {
 protected:
  void startServer(std::vector<std::string> extra = {}) {
    extra.push_back("--db=" + dir.file("vexel.db"));
    // Keeps the full argument list, database path included, so that a restart runs with the same
    // options and finds the devices that registered before.
    args = extra;
    ASSERT_TRUE(server.start(args)) << "vexel-server did not start";
    url = server.signalingUrl();
  }
  // Stops the server and starts it again on the same port and database.
  void restartServer() {
    server.stop(SIGTERM);
    const std::string port = url.substr(url.rfind(':') + 1, url.find("/v1") - url.rfind(':') - 1);
    // Works on a copy, so args does not gain another --listen with each restart. The port has to
    // be the old one because existing clients keep retrying the URL they were created with.
    auto again = args;
    again.push_back("--listen=127.0.0.1:" + port);
    ASSERT_TRUE(server.start(again)) << "vexel-server did not restart";
  }

  test::LogCapture logs;
  test::TempDir dir;
  test::ServerProcess server;
  std::vector<std::string> args;
  std::string url;
};

TEST_F(SignalingClientServerTest, RegistersWithANewIdAndToken) {
  startServer();
  Device device(url);
  RegisteredMessage reg = device.connect(registration());
  EXPECT_TRUE(VxIds::isValid(reg.vxId)) << reg.vxId;
  EXPECT_FALSE(reg.deviceToken.empty());
  EXPECT_EQ(device.client->currentStatus(), SignalingStatus::connected);
  // The registration went out without a token, so the one found here was put in by the client from
  // the server's reply.
  EXPECT_EQ(device.client->registerMessage()->deviceToken, reg.deviceToken)
      << "the token is kept for later registrations";
  EXPECT_EQ(device.statuses, (std::vector<SignalingStatus>{SignalingStatus::connecting, SignalingStatus::connected}));
}

TEST_F(SignalingClientServerTest, TokenKeepsTheIdForAnotherConnectionAndNoTokenMeansANewDevice) {
  startServer();
  std::string vxId;
  std::string token;
  {
    Device first(url);
    RegisteredMessage reg = first.connect(registration());
    vxId = reg.vxId;
    token = reg.deviceToken;
    // The first connection is fully closed before the next device presents its token, so the two
    // never hold the same id at once.
    auto closing = first.client->close();
    test::await(closing);
  }
  Device again(url);
  EXPECT_EQ(again.connect(registration(token)).vxId, vxId);
  Device stranger(url);
  EXPECT_NE(stranger.connect(registration()).vxId, vxId);
}

TEST_F(SignalingClientServerTest, ReconnectsAfterTheServerDropsTheConnectionAndKeepsItsId) {
  // Far shorter than the 20 s keep-alive: the service drops the device as
  // idle soon after each registration, and the client has to come back.
  startServer({"--idle-timeout=1"});
  Device device(url);
  RegisteredMessage first = device.connect(registration());
  // connect() is called once and accounts for the first reply, so a second one can only come from
  // the client registering again by itself.
  const RegisteredMessage* second = device.waitFor<RegisteredMessage>(2, 20s);
  ASSERT_NE(second, nullptr) << "no re-registration after the drop";
  EXPECT_EQ(second->vxId, first.vxId);
  EXPECT_TRUE(logs.contains("signaling closed: url=" + url + " code="));
  // At least one, not exactly one: the short idle timeout stays in force, so the connection may
  // drop again while the test is still running.
  EXPECT_GE(std::count(device.statuses.begin(), device.statuses.end(), SignalingStatus::disconnected), 1);
}

TEST_F(SignalingClientServerTest, ComesBackAfterAServerRestartWithTheSameId) {
  startServer();
  Device device(url);
  RegisteredMessage first = device.connect(registration());
  restartServer();
  // The limit covers the client's retries as well as the registration itself, since attempts made
  // while the server is down fail.
  ASSERT_TRUE(test::runLoopUntil([&] { return device.count<RegisteredMessage>() >= 2; }, 40s))
      << "did not re-register after the restart";
  EXPECT_EQ(device.client->currentStatus(), SignalingStatus::connected);
  EXPECT_EQ(device.client->lastRegistered()->vxId, first.vxId);
  EXPECT_TRUE(logs.contains("signaling closed: url=" + url));
  // Looks for these three as neighbours anywhere in the history instead of comparing the whole
  // list, because the number of failed attempts before the final connected can vary.
  const std::vector<SignalingStatus> drop{SignalingStatus::connected, SignalingStatus::disconnected,
                                          SignalingStatus::connecting};
  EXPECT_NE(std::search(device.statuses.begin(), device.statuses.end(), drop.begin(), drop.end()),
            device.statuses.end());
  EXPECT_EQ(device.statuses.back(), SignalingStatus::connected);
}

TEST_F(SignalingClientServerTest, KeepAliveHoldsAnOtherwiseIdleConnection) {
  // Without the pings every 20 s the service would drop the device after 25.
  startServer({"--idle-timeout=25"});
  Device device(url);
  device.connect(registration());
  // Pings at 20 s and 40 s fall within the 45 s, which gives the two pongs expected below. The
  // wait also runs well past the 25 s at which a silent connection would be dropped.
  test::runLoopFor(45s);
  EXPECT_GE(device.count<PongMessage>(), 2u);
  EXPECT_FALSE(logs.contains("signaling closed: "));
  EXPECT_EQ(device.client->currentStatus(), SignalingStatus::connected);
}

TEST_F(SignalingClientServerTest, SessionMessagesTravelBetweenTwoDevices) {
  startServer();
  Device client(url);
  Device host(url);
  const std::string clientId = client.connect(registration()).vxId;
  const std::string hostId = host.connect(registration()).vxId;

  // One request id runs through the whole exchange, from connect to bye. The steps build on each
  // other: the host has to accept before the client may watch its presence.
  const std::string req = "5b0d3f52-8d43-4b8e-9d0e-4c1f3a0e7d21";
  client.client->send(ConnectMessage{req,
                                     hostId,
                                     RemotePeer{clientId, "Ann", "A", "", "linux"},
                                     {SessionRight::control, SessionRight::files},
                                     ConnectAuth{"session", "bm9uY2U=", "cHJvb2Y="}});
  const IncomingMessage* incoming = host.waitFor<IncomingMessage>();
  ASSERT_NE(incoming, nullptr);
  EXPECT_EQ(incoming->req, req);
  EXPECT_EQ(incoming->from.vxId, clientId);
  EXPECT_EQ(incoming->from.name, "Ann");
  EXPECT_EQ(incoming->rights, (std::vector<SessionRight>{SessionRight::control, SessionRight::files}));
  EXPECT_EQ(incoming->auth, (ConnectAuth{"session", "bm9uY2U=", "cHJvb2Y="}));
  EXPECT_GT(incoming->expiresIn, 0);

  host.client->send(AnswerMessage{req, true, {SessionRight::control}, std::nullopt, randomPubkey()});
  const AnswerMessage* answer = client.waitFor<AnswerMessage>();
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->accepted);
  // The client asked for control and files and the host granted control alone, so what arrives
  // must be the host's list and not the one requested.
  EXPECT_EQ(answer->rights, std::vector<SessionRight>{SessionRight::control});

  // A host that gave this device a session may be watched.
  client.client->subscribePresence({hostId});
  const PresenceMessage* presence = client.waitFor<PresenceMessage>();
  ASSERT_NE(presence, nullptr);
  ASSERT_EQ(presence->items.size(), 1u);
  EXPECT_EQ(presence->items[0].vxId, hostId);
  EXPECT_TRUE(presence->items[0].online);

  client.client->send(SdpMessage{req, hostId, SdpDescription{"offer", "v=0\r\n"}});
  const SdpMessage* sdp = host.waitFor<SdpMessage>();
  ASSERT_NE(sdp, nullptr);
  EXPECT_EQ(sdp->desc, (SdpDescription{"offer", "v=0\r\n"}));

  host.client->send(IceMessage{req, clientId, IceCandidate{"candidate:1 1 UDP 1 127.0.0.1 5000 typ host", "0", 0}});
  const IceMessage* ice = client.waitFor<IceMessage>();
  ASSERT_NE(ice, nullptr);
  EXPECT_EQ(ice->cand.sdpMLineIndex, 0);

  client.client->send(ByeMessage{req, hostId, "ended_by_client"});
  const ByeMessage* bye = host.waitFor<ByeMessage>();
  ASSERT_NE(bye, nullptr);
  EXPECT_EQ(bye->reason, "ended_by_client");
}

TEST_F(SignalingClientServerTest, ConnectToAnUnknownDeviceComesBackAsAnErrorForThatRequest) {
  startServer();
  Device client(url);
  client.connect(registration());
  // A generated id has the right form but belongs to no device in this new database, so the
  // request fails because the host is unknown and not because the id is malformed.
  const std::string nobody = VxIds::generate();
  client.client->send(ConnectMessage{"req-1", nobody, RemotePeer{}, {}, ConnectAuth{}});
  const ErrorMessage* error = client.waitFor<ErrorMessage>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->req, "req-1");
  EXPECT_EQ(error->code, "unknown_host");
  // The error concerns one request; the connection and the registration behind it stay up.
  EXPECT_EQ(client.client->currentStatus(), SignalingStatus::connected);
}

// Uses the same one-second idle timeout as the reconnection test, where a dropped client comes
// back by itself. Here the client closed the connection, so it must stay disconnected, with no
// second registration and no log line about a lost connection.
TEST_F(SignalingClientServerTest, CloseEndsTheConnectionForGood) {
  startServer({"--idle-timeout=1"});
  Device device(url);
  device.connect(registration());
  auto closing = device.client->close();
  test::await(closing);
  EXPECT_EQ(device.client->currentStatus(), SignalingStatus::disconnected);
  test::runLoopFor(3s);  // long enough for a reconnection, were one scheduled
  EXPECT_EQ(device.count<RegisteredMessage>(), 1u);
  EXPECT_EQ(device.client->currentStatus(), SignalingStatus::disconnected);
  EXPECT_FALSE(logs.contains("signaling closed: "));
}

}  // namespace
}  // namespace vx
