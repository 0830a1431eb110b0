// SPDX-License-Identifier: GPL-3.0-or-later
// The control channel between two real engines (real vexel-server, real
// GStreamer data channels, real session cipher), with the host's injector on
// the shell's real input channel: what the client sends is read back from
// the X server of $DISPLAY (pointer position, button, wheel and key events of
// a window that has the focus). Clipboards are fakes on both sides; chat,
// screenshots and the link request travel for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/completer.h"
#include "base/json.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/loop.h"
#include "tests/support/real_session_pair.h"
#include "tests/support/relay_native_channel.h"
#include "tests/support/shell_input_channel.h"
#include "tests/support/x11_input_probe.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::runLoopUntil;
using test::X11InputProbe;
using Kind = X11InputProbe::Event::Kind;

class ControlChannelTest : public ::testing::Test {
 protected:
  virtual std::vector<SessionRight> granted() const { return {SessionRight::control, SessionRight::files}; }

  void SetUp() override {
    ASSERT_TRUE(probe.ready()) << probe.error();
    test::RealSessionPair::Options options;
    options.granted = granted();
    options.hostInput = relay;
    options.hostClipboard = hostClipboard;
    options.clientClipboard = clientClipboard;
    options.deviceTokenForLink = [this](std::string) {
      ++tokenRequests;
      return linkToken.future();
    };
    ASSERT_TRUE(pair.start(options));
    ASSERT_TRUE(pair.connect());
    // The host's state arrives once the control channel is open both ways.
    ASSERT_TRUE(runLoopUntil([&] { return !client().screens().empty(); }, 15s)) << "no host state on the client";
  }

  void TearDown() override {
    if (HasFailure()) pair.printLog();
  }

  SessionEngine& host() { return *pair.host->engine; }
  SessionEngine& client() { return *pair.client->engine; }

  // Where the shell puts a normalised position of the one monitor.
  X11InputProbe::Point pixel(double x, double y) {
    return {static_cast<int>(std::lround(x * (probe.screenWidth() - 1))),
            static_cast<int>(std::lround(y * (probe.screenHeight() - 1)))};
  }

  bool hostHasChat(const std::string& text) {
    for (const auto& m : host().chatMessages())
      if (m.text == text && !m.mine) return true;
    return false;
  }

  // Every frame sent before this one has been handled by the host when it
  // returns: the host handles frames in arrival order, and a chat message
  // is appended as soon as its frame is read.
  void fence(const std::string& marker) {
    client().sendChat(marker);
    ASSERT_TRUE(runLoopUntil([&] { return hostHasChat(marker); }, 10s)) << "fence " << marker << " never arrived";
  }

  X11InputProbe probe;
  test::ShellInputChannel shell;
  std::shared_ptr<test::RelayNativeChannel> relay = std::make_shared<test::RelayNativeChannel>(shell.channel());
  std::shared_ptr<test::FakeClipboard> hostClipboard = std::make_shared<test::FakeClipboard>();
  std::shared_ptr<test::FakeClipboard> clientClipboard = std::make_shared<test::FakeClipboard>();
  Completer<std::optional<std::string>> linkToken;
  int tokenRequests = 0;
  test::RealSessionPair pair;
};

TEST_F(ControlChannelTest, PointerButtonsWheelAndKeysFromTheClientReachTheXServer) {
  for (auto [x, y] : {std::pair{0.25, 0.5}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}}) {
    client().mouseMove(x, y);
    EXPECT_TRUE(runLoopUntil([&] { return probe.pointer() == pixel(x, y); }, 10s))
        << "pointer at " << probe.pointer().x << "," << probe.pointer().y << " after a move to " << x << "," << y;
  }

  probe.clearEvents();
  client().mouseButton(MouseButton::right, true, 0.5, 0.5);
  client().mouseButton(MouseButton::right, false, 0.5, 0.5);
  ASSERT_TRUE(runLoopUntil([&] { return probe.events().size() >= 2; }, 10s)) << "no button events";
  const auto centre = pixel(0.5, 0.5);
  for (const auto& e : probe.events()) {
    EXPECT_EQ(e.detail, 3u) << "the right button is X button 3";
    EXPECT_EQ(e.xRoot, centre.x);
    EXPECT_EQ(e.yRoot, centre.y);
  }
  EXPECT_EQ(probe.events()[0].kind, Kind::buttonPress);
  EXPECT_EQ(probe.events()[1].kind, Kind::buttonRelease);

  // 120 units down are three wheel clicks (X button 5, pressed and released).
  probe.clearEvents();
  client().wheel(0.5, 0.5, 0, 120);
  ASSERT_TRUE(runLoopUntil([&] { return probe.events().size() >= 6; }, 10s)) << "no wheel clicks";
  fence("after wheel");
  EXPECT_EQ(probe.events().size(), 6u);
  for (const auto& e : probe.events()) EXPECT_EQ(e.detail, 5u);

  // USB HID usages 0x0B and 0x0C are the H and I keys.
  probe.clearEvents();
  for (auto [code, text] : {std::pair{std::int64_t{0x0B}, "h"}, std::pair{std::int64_t{0x0C}, "i"}}) {
    client().key(code, std::string(text), {}, true);
    client().key(code, std::string(text), {}, false);
  }
  EXPECT_TRUE(runLoopUntil([&] { return probe.typedText() == "hi"; }, 10s)) << "typed '" << probe.typedText() << "'";
  // The fence orders frames on the host, not the X server's events on the
  // probe's own connection: wait for the releases, then check none is extra.
  const auto releases = [&] {
    std::size_t n = 0;
    for (const auto& e : probe.events()) n += e.kind == Kind::keyRelease;
    return n;
  };
  EXPECT_TRUE(runLoopUntil([&] { return releases() >= 2; }, 10s)) << "every key that went down came up";
  fence("after keys");
  EXPECT_EQ(releases(), 2u) << "no key came up twice";
}

TEST_F(ControlChannelTest, MovesArrivingDuringAnInjectionAreCoalescedIntoOneMoveToTheLastPosition) {
  relay->hold.insert("mouseMove");
  client().mouseMove(0.1, 0.1);
  ASSERT_TRUE(runLoopUntil([&] { return relay->heldCount() == 1; }, 10s)) << "the first move never reached the host";
  double lastX = 0, lastY = 0;
  for (int i = 1; i <= 100; ++i) {
    lastX = 0.2 + i * 0.005;
    lastY = 0.9 - i * 0.004;
    client().mouseMove(lastX, lastY);
  }
  fence("after the moves");
  EXPECT_EQ(relay->countOf("mouseMove"), 1u) << "nothing else is injected while one move is in flight";

  relay->hold.clear();
  ASSERT_TRUE(relay->release());
  ASSERT_TRUE(runLoopUntil([&] { return relay->answeredCountOf("mouseMove") == 2; }, 10s))
      << relay->answeredCountOf("mouseMove") << " moves answered";
  fence("after the injections");
  ASSERT_EQ(relay->countOf("mouseMove"), 2u);
  EXPECT_EQ(relay->argsOf("mouseMove")[1], rt::Value(rt::Map{{"x", lastX}, {"y", lastY}}));
  EXPECT_TRUE(runLoopUntil([&] { return probe.pointer() == pixel(lastX, lastY); }, 10s))
      << "pointer at " << probe.pointer().x << "," << probe.pointer().y;
}

TEST_F(ControlChannelTest, ClipboardTextCrossesToTheOtherSideAndIsNotEchoedBack) {
  struct Case {
    const char* what;
    test::FakeClipboard& from;
    test::FakeClipboard& to;
    SessionEngine& receiver;
    std::string text;
  };
  std::vector<SessionEvent> clientEvents;
  Subscription sub = client().events().listen([&](SessionEvent e) { clientEvents.push_back(e); });
  client().setClipboardSharing(true);  // the client's user allows it for this session
  for (const Case& c : {Case{"host to client", *hostClipboard, *clientClipboard, client(), "copied on the host ✓"},
                        Case{"client to host", *clientClipboard, *hostClipboard, host(), "copied on the client"}}) {
    SCOPED_TRACE(c.what);
    c.from.writes.clear();
    c.to.writes.clear();
    c.from.text = c.text;
    ASSERT_TRUE(runLoopUntil([&] { return !c.to.writes.empty(); }, 15s)) << "the text never arrived";
    EXPECT_EQ(c.to.writes, std::vector<std::string>{c.text});
    // Two more polls of the receiving side's clipboard, which now holds the text.
    const int reads = c.to.reads;
    ASSERT_TRUE(runLoopUntil([&] { return c.to.reads >= reads + 2; }, 15s));
    fence(std::string("after ") + c.what);
    EXPECT_TRUE(c.from.writes.empty()) << "the text came back to its sender";
  }
  EXPECT_EQ(std::count(clientEvents.begin(), clientEvents.end(), SessionEvent::clipboard), 1);
}

TEST_F(ControlChannelTest, ChatTravelsBothWaysAndCountsUnreadMessagesOnEachSide) {
  client().sendChat("can you see my screen?");
  ASSERT_TRUE(runLoopUntil([&] { return hostHasChat("can you see my screen?"); }, 10s));
  EXPECT_EQ(client().chatMessages(), (std::vector<ChatMessage>{{"can you see my screen?", true}}));

  host().sendChat("yes");
  host().sendChat("clicking now");
  ASSERT_TRUE(runLoopUntil([&] { return client().chatMessages().size() == 3; }, 10s));
  EXPECT_EQ(client().chatMessages()[1], (ChatMessage{"yes", false}));
  EXPECT_EQ(client().chatMessages()[2], (ChatMessage{"clicking now", false}));
  EXPECT_EQ(client().unreadChat(), 2);
  EXPECT_EQ(host().unreadChat(), 1) << "the helped person has the supporter's message to read";
  client().markChatRead();
  EXPECT_EQ(client().unreadChat(), 0);
  host().markChatRead();
  EXPECT_EQ(host().unreadChat(), 0);
}

TEST_F(ControlChannelTest, ScreenshotArrivesAsAPngOfTheHostScreen) {
  std::optional<Bytes> png;
  Subscription sub = client().screenshots().listen([&](const Bytes& b) { png = b; });
  client().requestScreenshot();
  ASSERT_TRUE(runLoopUntil([&] { return png.has_value(); }, 20s)) << "no screenshot";
  ASSERT_GE(png->size(), 24u);
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature, signature + 8, png->begin())) << "not a PNG";
  EXPECT_EQ(std::string(png->begin() + 12, png->begin() + 16), "IHDR");
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t{(*png)[at]} << 24) | (std::uint32_t{(*png)[at + 1]} << 16) |
           (std::uint32_t{(*png)[at + 2]} << 8) | std::uint32_t{(*png)[at + 3]};
  };
  EXPECT_EQ(be32(16), static_cast<std::uint32_t>(probe.screenWidth()));
  EXPECT_EQ(be32(20), static_cast<std::uint32_t>(probe.screenHeight()));
}

TEST_F(ControlChannelTest, LinkRequestGetsTheHostsTokenFromAClientWithControl) {
  std::vector<SessionEvent> hostEvents;
  Subscription sub = host().events().listen([&](SessionEvent e) { hostEvents.push_back(e); });
  linkToken.complete(std::optional<std::string>("dev-token-5f1c"));
  auto asking = client().requestLinkToken();
  EXPECT_EQ(await(asking, 15s), std::optional<std::string>("dev-token-5f1c"));
  EXPECT_EQ(tokenRequests, 1);
  EXPECT_EQ(hostEvents, std::vector<SessionEvent>{SessionEvent::linkTokenSent});
}

TEST_F(ControlChannelTest, LinkRequestToAHostThatNeverAnswersEndsWithNothing) {
  // linkToken never completes: the host keeps waiting for its token.
  auto asking = client().requestLinkToken();
  EXPECT_EQ(await(asking, 20s), std::nullopt);
  EXPECT_EQ(tokenRequests, 1);
  // The host's late answer finds no pending request on the client.
  linkToken.complete(std::optional<std::string>("late-token"));
  fence("after the late answer");
  EXPECT_EQ(client().phase(), SessionPhase::connected);
}

// The host granted files only. The client engine itself sends no input
// then; a modified client holding the session key does, and must move
// nothing on the host.
class ControlChannelWithoutControlTest : public ControlChannelTest {
 protected:
  std::vector<SessionRight> granted() const override { return {SessionRight::files}; }

  void sendForged(const Json& message) {
    auto channel = pair.clientChannel("control");
    ASSERT_NE(channel, nullptr);
    auto sending = channel->send(cipher->encryptText(message.dump()));
    await(sending, 5s);
  }

  std::unique_ptr<SessionCipher> cipher;
};

TEST_F(ControlChannelWithoutControlTest, InputFromAClientWithoutTheControlRightChangesNothingOnTheHost) {
  EXPECT_TRUE(client().viewOnly());
  cipher = pair.clientCipherCopy();
  ASSERT_NE(cipher, nullptr);
  const X11InputProbe::Point before = probe.pointer();
  const double target = before == pixel(0.75, 0.25) ? 0.5 : 0.75;
  probe.clearEvents();

  sendForged(Json{{"t", "mouse_move"}, {"x", target}, {"y", 0.25}});
  sendForged(Json{{"t", "mouse_down"}, {"x", target}, {"y", 0.25}, {"button", "left"}});
  sendForged(Json{{"t", "mouse_up"}, {"x", target}, {"y", 0.25}, {"button", "left"}});
  sendForged(Json{{"t", "wheel"}, {"x", target}, {"y", 0.25}, {"dx", 0}, {"dy", 400}});
  sendForged(Json{{"t", "key_down"}, {"code", 0x04}, {"text", "a"}, {"mods", Json::array()}});
  sendForged(Json{{"t", "key_up"}, {"code", 0x04}, {"text", "a"}, {"mods", Json::array()}});
  sendForged(Json{{"t", "key_combo"}, {"name", "lock"}});
  // Frames of this forged client are accepted: the chat arrives.
  sendForged(Json{{"t", "chat"}, {"text", "forged fence"}, {"ts", 0}});
  ASSERT_TRUE(runLoopUntil([&] { return hostHasChat("forged fence"); }, 10s)) << "forged frames never arrived";

  for (const char* method : {"mouseMove", "mouseButton", "wheel", "key", "keyCombo"})
    EXPECT_EQ(relay->countOf(method), 0u) << method;
  EXPECT_EQ(probe.pointer(), before);
  EXPECT_TRUE(probe.events().empty());
}

TEST_F(ControlChannelWithoutControlTest, LinkRequestFromAClientWithoutControlIsRefusedAtOnce) {
  linkToken.complete(std::optional<std::string>("dev-token-5f1c"));
  auto asking = client().requestLinkToken();
  // The host answers the request before it handles the chat that follows
  // it, and its reply to that chat follows the answer on the channel: the
  // refusal, not the 10-second limit, settles the request.
  fence("after the link request");
  host().sendChat("pong");
  ASSERT_TRUE(runLoopUntil([&] { return client().chatMessages().size() == 2; }, 10s));
  ASSERT_TRUE(runLoopUntil([&] { return asking.done(); }, 1s)) << "the refusal did not settle the request";
  EXPECT_EQ(await(asking), std::nullopt);
  EXPECT_EQ(tokenRequests, 0) << "the host never looks for its token";
}

}  // namespace
}  // namespace vx
