// SPDX-License-Identifier: GPL-3.0-or-later
// The host on a GNOME Wayland desktop of its own (tests/support/
// wayland_desktop.h: private bus, PipeWire, WirePlumber, headless mutter with
// a 1280 x 720 virtual monitor and an 800 x 600 one to its right), started
// once for the whole program: the session type is detected, the host engine
// streams the compositor's screen through mutter's remote-desktop and
// screen-cast interfaces and pipewiresrc to a client engine, which decodes
// the colour of a Wayland test window; the client's click, wheel and keys
// reach that window through the shell's real input channel, a screen switch
// moves video and input to the other monitor, and the clipboard travels both
// ways. Real vexel-server, real GStreamer, real mutter.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "app/services/desktop/mutter_clipboard.h"
#include "runtime/desktop_session.h"
#include "runtime/mutter_host.h"
#include "shell/input_channel.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_clipboard.h"
#include "tests/support/loop.h"
#include "tests/support/real_session_pair.h"
#include "tests/support/scoped_env.h"
#include "tests/support/shell_input_channel.h"
#include "tests/support/wayland_desktop.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::runLoopUntil;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Where the tests read the window's colour: away from every place the tests
// put the pointer (the compositor draws it into the picture).
constexpr struct {
  int x, y;
} kSample{100, 650};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class WaylandHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = new test::WaylandDesktop();
    started_ = new ::testing::AssertionResult(
        desktop_->start({std::to_string(kWidth) + "x" + std::to_string(kHeight), "800x600"}));
    if (!*started_) return;
    env_ = new test::ScopedEnv();
    desktop_->adopt(*env_);
    window_ = new test::ChildProcess();
    if (!desktop_->startClient(*window_, {std::string(VX_BUILD_DIR) + "/tests/test_wayland_window", "#ff0000"}) ||
        !window_->waitForLine("ready", 30s)) {
      *started_ = ::testing::AssertionFailure() << "the Wayland test window never showed:\n"
                                                << lines(*window_) << desktop_->compositorLog();
    }
  }

  static void TearDownTestSuite() {
    delete window_;
    delete env_;
    delete desktop_;
    delete started_;
  }

  void SetUp() override { ASSERT_TRUE(*started_); }

  static std::string lines(const test::ChildProcess& p) {
    std::string out;
    for (const auto& l : p.lines()) out += l + "\n";
    return out;
  }

  static test::WaylandDesktop* desktop_;
  static ::testing::AssertionResult* started_;
  static test::ScopedEnv* env_;
  static test::ChildProcess* window_;
};

test::WaylandDesktop* WaylandHostTest::desktop_ = nullptr;
::testing::AssertionResult* WaylandHostTest::started_ = nullptr;
test::ScopedEnv* WaylandHostTest::env_ = nullptr;
test::ChildProcess* WaylandHostTest::window_ = nullptr;

TEST_F(WaylandHostTest, TheSessionIsGnomeWaylandAndTheInputChannelListsTheCompositorsMonitor) {
  EXPECT_EQ(rt::desktopKindName(rt::processDesktopKind()), std::string("gnome-wayland"));
  auto host = rt::MutterHost::forProcess();
  ASSERT_NE(host, nullptr);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  g_clear_error(&error);
  ASSERT_NE(bus, nullptr);
  const rt::MutterInterfaces versions = rt::probeMutterInterfaces(bus);
  g_object_unref(bus);
  EXPECT_GE(versions.remoteDesktop, 1);
  EXPECT_GE(versions.screenCast, 1);

  shell::InputChannel channel;
  const rt::Value screens = channel.call("listScreens", rt::Value()).value;
  ASSERT_TRUE(screens.isList());
  ASSERT_EQ(screens.asList()->size(), 2u);
  const rt::Map& screen = *(*screens.asList())[0].asMap();
  EXPECT_EQ(screen.at("width"), rt::Value(std::int64_t{kWidth}));
  EXPECT_EQ(screen.at("height"), rt::Value(std::int64_t{kHeight}));
  EXPECT_EQ(screen.at("x"), rt::Value(std::int64_t{0}));
  EXPECT_EQ(screen.at("primary"), rt::Value(true));
  const rt::Map& second = *(*screens.asList())[1].asMap();
  EXPECT_EQ(second.at("width"), rt::Value(std::int64_t{800}));
  EXPECT_EQ(second.at("height"), rt::Value(std::int64_t{600}));
  EXPECT_EQ(second.at("x"), rt::Value(std::int64_t{kWidth}));
  EXPECT_EQ(second.at("primary"), rt::Value(false));
  // Nothing to inject into before a capture runs; the channel says so
  // rather than pretending.
  EXPECT_EQ(host->inputSession(""), nullptr);
}

TEST_F(WaylandHostTest, TheClientSeesTheWaylandWindowAndItsClickAndKeysReachIt) {
  test::ShellInputChannel shell;
  test::RealSessionPair pair;
  test::RealSessionPair::Options options;
  options.hostInput = shell.channel();
  ASSERT_TRUE(pair.start(options));
  ASSERT_TRUE(pair.connect());
  SessionEngine& client = *pair.client->engine;

  const auto pixel = [&]() -> std::optional<Rgb> {
    auto& r = client.screenRenderer();
    auto f = r ? r->currentFrame() : std::nullopt;
    if (!f || f->width != kWidth || f->height != kHeight || !f->pixels) return std::nullopt;
    const std::uint8_t* p = f->pixels->data() + static_cast<std::size_t>(f->stride) * kSample.y + kSample.x * 4;
    return Rgb{p[2], p[1], p[0]};
  };
  EXPECT_TRUE(runLoopUntil(
      [&] {
        auto c = pixel();
        return c && c->r > 200 && c->g < 60 && c->b < 60;
      },
      30s))
      << "no red frame of 1280x720 decoded: "
      << (pixel() ? std::to_string(pixel()->r) + "," + std::to_string(pixel()->g) + "," + std::to_string(pixel()->b)
                  : std::string("no frame"));
  // The compositor sends nothing while the screen stays still; the host
  // keeps the video going all the same.
  const std::uint64_t shown = client.screenRenderer()->framesRendered();
  EXPECT_TRUE(runLoopUntil([&] { return client.screenRenderer()->framesRendered() >= shown + 20; }, 20s))
      << "the video stopped on a still screen after " << client.screenRenderer()->framesRendered() - shown << " frames";
  EXPECT_TRUE(runLoopUntil([&] { return !client.screens().empty(); }, 15s)) << "no host state on the client";
  ASSERT_NE(rt::MutterHost::forProcess()->inputSession(""), nullptr) << "the capture holds a remote-desktop session";

  // A compositor without input devices gets a keyboard, and the window its
  // focus, from the session's first events.
  ASSERT_TRUE(window_->waitForLine("focus", 15s)) << lines(*window_);
  // (1280 - 1) * 0.25 and (720 - 1) * 0.5, rounded.
  client.mouseButton(MouseButton::left, true, 0.25, 0.5);
  client.mouseButton(MouseButton::left, false, 0.25, 0.5);
  EXPECT_TRUE(window_->waitForLine("button 1 320 360", 15s)) << lines(*window_);
  // 120 units down are three wheel steps.
  client.wheel(0.25, 0.5, 0, 120);
  EXPECT_TRUE(window_->waitForLine("scroll down", 15s)) << lines(*window_);

  // H and I with the characters they give (typed as keysyms), then A
  // without one (pressed as its evdev key code).
  client.key(0x0B, std::string("h"), {}, true);
  client.key(0x0B, std::string("h"), {}, false);
  client.key(0x0C, std::string("i"), {}, true);
  client.key(0x0C, std::string("i"), {}, false);
  client.key(0x04, std::nullopt, {}, true);
  client.key(0x04, std::nullopt, {}, false);
  EXPECT_TRUE(window_->waitForLine("text hia", 15s)) << lines(*window_);

  // Ending the hosted session ends its remote-desktop session.
  auto ending = client.end("ended_by_client");
  test::await(ending, 20s);
  EXPECT_TRUE(runLoopUntil([&] { return rt::MutterHost::forProcess()->inputSession("") == nullptr; }, 20s))
      << "the remote-desktop session outlived the hosted session";
  if (HasFailure()) {
    std::cout << "the window saw:\n" << lines(*window_);
    pair.printLog();
  }
}

TEST_F(WaylandHostTest, SwitchingTheScreenCapturesTheOtherMonitorAndInputFollows) {
  auto host = rt::MutterHost::forProcess();
  const std::string second = host->monitors().at(1).connector;
  test::ShellInputChannel shell;
  test::RealSessionPair pair;
  test::RealSessionPair::Options options;
  options.hostInput = shell.channel();
  ASSERT_TRUE(pair.start(options));
  ASSERT_TRUE(pair.connect());
  ASSERT_TRUE(pair.framesOfSize(kWidth, kHeight));

  auto switching = pair.host->engine->switchScreen(1);
  test::await(switching, 20s);
  EXPECT_EQ(pair.host->engine->screenIndex(), 1);
  EXPECT_TRUE(pair.framesOfSize(800, 600)) << "the client never decoded the second monitor";
  auto session = host->inputSession(second);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->connector(), second) << "input goes to the second monitor's stream";
  EXPECT_EQ(session->stream().width, 800);

  // Back on the first monitor, input lands in the window again.
  auto back = pair.host->engine->switchScreen(0);
  test::await(back, 20s);
  EXPECT_TRUE(pair.framesOfSize(kWidth, kHeight));
  EXPECT_FALSE(session->live()) << "the second monitor's session outlived its capture";
  // (1280 - 1) * 0.75 and (720 - 1) * 0.25, rounded.
  pair.client->engine->mouseButton(MouseButton::left, true, 0.75, 0.25);
  pair.client->engine->mouseButton(MouseButton::left, false, 0.75, 0.25);
  EXPECT_TRUE(window_->waitForLine("button 1 959 180", 15s)) << lines(*window_);
  if (HasFailure()) pair.printLog();
}

TEST_F(WaylandHostTest, AScreenshotIsThePngOfTheSelectedMonitor) {
  shell::InputChannel channel;
  channel.call("listScreens", rt::Value());
  struct Case {
    std::int64_t index;
    int width, height;
  };
  for (const Case& c : {Case{0, kWidth, kHeight}, Case{1, 800, 600}}) {
    channel.call("selectScreen", rt::Map{{"index", c.index}});
    std::optional<rt::MethodResult> answer;
    channel.handle("screenshot", rt::Value(), [&](rt::MethodResult r) { answer = std::move(r); });
    ASSERT_TRUE(runLoopUntil([&] { return answer.has_value(); }, 20s)) << "no answer for screen " << c.index;
    ASSERT_TRUE(answer->value.isBytes()) << "no PNG for screen " << c.index;
    const rt::Bytes& png = *answer->value.asBytes();
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr));
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(image), c.width) << c.index;
    EXPECT_EQ(gdk_pixbuf_get_height(image), c.height) << c.index;
    if (c.index == 0) {
      const guchar* p = gdk_pixbuf_get_pixels(image) + gdk_pixbuf_get_rowstride(image) * kSample.y +
                        kSample.x * gdk_pixbuf_get_n_channels(image);
      EXPECT_GT(p[0], 200);
      EXPECT_LT(p[1], 60);
      EXPECT_LT(p[2], 60);
    }
    g_object_unref(loader);
  }
  EXPECT_EQ(rt::MutterHost::forProcess()->inputSession(""), nullptr) << "a screenshot opens no input session";
}

TEST_F(WaylandHostTest, TheClipboardTravelsBothWaysThroughTheCompositor) {
  auto host = rt::MutterHost::forProcess();
  test::ShellInputChannel shell;
  auto clientClipboard = std::make_shared<test::FakeClipboard>();
  test::RealSessionPair pair;
  test::RealSessionPair::Options options;
  options.requested = options.granted = {SessionRight::control, SessionRight::clipboard};
  options.hostInput = shell.channel();
  // No fallback: only the compositor's clipboard can pass this test.
  options.hostClipboard = std::make_shared<MutterClipboard>(host, nullptr);
  options.clientClipboard = clientClipboard;
  ASSERT_TRUE(pair.start(options));
  ASSERT_TRUE(pair.connect());
  SessionEngine& client = *pair.client->engine;
  ASSERT_TRUE(runLoopUntil([&] { return host->inputSession("") != nullptr; }, 15s));

  // Viewer to desktop: the host offers the viewer's text as the desktop's
  // clipboard, and the window pastes it (F3).
  clientClipboard->text = "copied-on-the-viewer";
  client.setClipboardSharing(true);
  EXPECT_TRUE(runLoopUntil(
      [&] {
        auto s = host->inputSession("");
        return s && s->selection() && s->selection()->owned() && s->selection()->offered() == "copied-on-the-viewer";
      },
      20s))
      << "the viewer's text never became the desktop's clipboard";
  client.key(0x3C, std::nullopt, {}, true);
  client.key(0x3C, std::nullopt, {}, false);
  EXPECT_TRUE(window_->waitForLine("pasted copied-on-the-viewer", 15s)) << lines(*window_);

  // Desktop to viewer: the window copies (F2), the host reads the desktop's
  // clipboard and the viewer's clipboard receives it.
  client.key(0x3B, std::nullopt, {}, true);
  client.key(0x3B, std::nullopt, {}, false);
  EXPECT_TRUE(window_->waitForLine("copied", 15s)) << lines(*window_);
  EXPECT_TRUE(runLoopUntil(
      [&] {
        for (const auto& w : clientClipboard->writes)
          if (w == "copied-on-the-wayland-desktop") return true;
        return false;
      },
      20s))
      << "the desktop's clipboard never reached the viewer";
  if (HasFailure()) pair.printLog();
}

}  // namespace
}  // namespace vx
