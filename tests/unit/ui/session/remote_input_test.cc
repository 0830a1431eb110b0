// SPDX-License-Identifier: GPL-3.0-or-later
// The remote view's input rules on the virtual clock: coalescing of moves
// and wheel deltas, buttons in order and at once, keys only with focus and
// control, and the release of held buttons when the view goes away.
#include <gmock/gmock.h>

#include "app/ui/session/remote_input.h"
#include "base/virtual_scheduler.h"

namespace vx {
namespace {

using std::chrono::milliseconds;

// Drives RemoteInput with pointer, wheel and key events and checks what reaches its sink. This
// sink stores the calls in order of arrival, and its control flag decides whether the view may
// steer the remote device. Time moves only when a test advances the virtual scheduler, so the 16
// ms windows for moves and wheel deltas open and close at exact moments. Buttons and keys reach
// the sink without any advance of the clock.
struct Recorder : RemoteInputSink {
  // One record serves the four kinds of call; fields that a kind does not use keep their defaults.
  // The order of the first five members matters, because the sink methods fill them by position,
  // as in {"wheel", x, y, dx, dy}.
  struct Call {
    std::string what;
    double x = 0, y = 0, dx = 0, dy = 0;
    MouseButton button = MouseButton::left;
    bool down = false;
    std::int64_t code = 0;
    std::optional<std::string> text;
    std::vector<std::string> mods;
  };
  // Tests flip this in mid-run; RemoteInput asks through canControl(), so the next event already
  // sees the new value.
  bool control = true;
  std::vector<Call> calls;

  bool canControl() const override { return control; }
  void mouseMove(double x, double y) override { calls.push_back({"move", x, y}); }
  void mouseButton(MouseButton b, bool down, double x, double y) override {
    Call c{"button", x, y};
    c.button = b;
    c.down = down;
    calls.push_back(c);
  }
  void wheel(double x, double y, double dx, double dy) override { calls.push_back({"wheel", x, y, dx, dy}); }
  void key(std::int64_t code, std::optional<std::string> text, std::vector<std::string> mods, bool down) override {
    Call c{"key"};
    c.code = code;
    c.text = std::move(text);
    c.mods = std::move(mods);
    c.down = down;
    calls.push_back(c);
  }
  // Returns copies, so a result is a snapshot: calls that arrive later need a new of(). The order
  // within one kind is kept, the order between kinds is not visible here.
  std::vector<Call> of(const std::string& what) const {
    std::vector<Call> out;
    for (const auto& c : calls)
      if (c.what == what) out.push_back(c);
    return out;
  }
};

class RemoteInputTest : public ::testing::Test {
 protected:
  // A 1920x1080 video in a 1000x1000 view is 1000 wide and 1000 * 1080 / 1920 = 562.5 high, which
  // leaves bars of (1000 - 562.5) / 2 = 218.75 above and below. at() has these numbers built in,
  // so both must change together.
  RemoteInputTest() { input->geometry().layout({1000, 1000}, 1920, 1080); }
  void advance(int ms) { sched->advance(milliseconds(ms)); }
  // The view point of a normalized position.
  static ViewPoint at(double nx, double ny) { return {nx * 1000, 218.75 + ny * 562.5}; }

  // Members are destroyed in reverse order: input goes first and can still release held buttons
  // into sink, and the virtual clock outlives them both.
  ScopedVirtualScheduler sched;
  Recorder sink;
  // Held by pointer so that a test can destroy the input early with reset() and then look at the
  // sink.
  std::unique_ptr<RemoteInput> input = std::make_unique<RemoteInput>(sink);
};

TEST_F(RemoteInputTest, MovesAtOneKilohertzGoOutAtMostEvery16MsWithTheNewestPosition) {
  for (int i = 0; i < 100; ++i) {
    // Move i happens at i ms. The first one opens a window that closes at 16 ms, just before move
    // 16 is made, so the first call carries move 15, x = 0.15.
    input->pointerMove(at(i / 100.0, 0.5), 0);
    advance(1);
  }
  // Lets the last window run out; it opened at 96 ms and would otherwise still hold move 99.
  advance(20);
  const auto moves = sink.of("move");
  // The integer division gives 6, so 6 or 7 calls are accepted for the 100 moves.
  EXPECT_LE(moves.size(), 100u / 16 + 1);
  EXPECT_GE(moves.size(), 100u / 16);
  // Each carries the latest position at the end of its 16 ms window.
  EXPECT_NEAR(moves[0].x, 15 / 100.0, 1e-9);
  EXPECT_NEAR(moves.back().x, 99 / 100.0, 1e-9);
  EXPECT_NEAR(moves.back().y, 0.5, 1e-9);
}

TEST_F(RemoteInputTest, WheelDeltasWithin16MsGoOutAsOneSumAtTheLastPosition) {
  // scroll() takes no position; the wheel call uses the one from the last pointer event.
  input->pointerMove(at(0.25, 0.75), 0);
  ASSERT_TRUE(input->scroll(0, 40));
  advance(5);
  EXPECT_TRUE(input->scroll(0, 40));
  EXPECT_TRUE(input->scroll(-10, 0));
  EXPECT_TRUE(input->scroll(0, 0)) << "a zero delta is claimed and ignored";
  // 5 + 11 ms is exactly 16 ms after the first delta. Later deltas join the open window and do not
  // extend it, so the sums are dy = 40 + 40 and dx = -10.
  advance(11);
  const auto wheels = sink.of("wheel");
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_DOUBLE_EQ(wheels[0].dx, -10);
  EXPECT_DOUBLE_EQ(wheels[0].dy, 80);
  EXPECT_NEAR(wheels[0].x, 0.25, 1e-9);
  EXPECT_NEAR(wheels[0].y, 0.75, 1e-9);
  advance(100);
  EXPECT_EQ(sink.of("wheel").size(), 1u) << "nothing left to send";

  sink.control = false;
  EXPECT_FALSE(input->scroll(0, 40)) << "without control the wheel is not claimed";
  advance(20);
  EXPECT_EQ(sink.of("wheel").size(), 1u);
}

TEST_F(RemoteInputTest, ButtonsGoOutAtOnceInTheirOrderEachWithItsPosition) {
  // The second argument is the set of buttons held after the event. Calls come from its difference
  // to the previous set, so one event that adds two buttons gives two presses, left before right.
  input->pointerDown(at(0.1, 0.2), RemoteInput::kLeft | RemoteInput::kRight);
  input->pointerMove(at(0.3, 0.4), RemoteInput::kLeft | RemoteInput::kRight);
  // kLeft is what remains held, so this event releases the right button.
  input->pointerUp(at(0.5, 0.6), RemoteInput::kLeft);
  input->pointerUp(at(0.7, 0.8), 0);
  const auto buttons = sink.of("button");
  ASSERT_EQ(buttons.size(), 4u) << "no timer in between";
  struct Want {
    MouseButton button;
    bool down;
    double x, y;
  };
  const Want want[] = {{MouseButton::left, true, 0.1, 0.2},
                       {MouseButton::right, true, 0.1, 0.2},
                       {MouseButton::right, false, 0.5, 0.6},
                       {MouseButton::left, false, 0.7, 0.8}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(buttons[i].button, want[i].button) << i;
    EXPECT_EQ(buttons[i].down, want[i].down) << i;
    EXPECT_NEAR(buttons[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(buttons[i].y, want[i].y, 1e-9) << i;
  }
}

TEST_F(RemoteInputTest, APressOutsideTheVideoSendsNothingButAReleaseThereStillReleases) {
  // y = 100 lies in the bar above the video, which starts at 218.75.
  input->pointerDown({500, 100}, RemoteInput::kLeft);
  EXPECT_TRUE(sink.of("button").empty());

  input->pointerDown(at(0.5, 0.5), RemoteInput::kMiddle);
  input->pointerMove({500, 990}, RemoteInput::kMiddle);  // dragged off the video
  // y = 990 is below the video's lower edge at 781.25. Without this release the remote side would
  // keep the middle button held.
  input->pointerUp({500, 990}, 0);
  const auto buttons = sink.of("button");
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[1].button, MouseButton::middle);
  EXPECT_FALSE(buttons[1].down);
  EXPECT_NEAR(buttons[1].x, 0.5, 1e-9) << "at the last position on the video";
  EXPECT_NEAR(buttons[1].y, 0.5, 1e-9);
}

TEST_F(RemoteInputTest, KeysGoOutOnlyWithFocusAndControlAndAreThenTaken) {
  EXPECT_FALSE(input->keyEvent(0x04, "a", {}, true)) << "the view has no focus yet";
  input->pointerDown({500, 100}, RemoteInput::kLeft);  // a press anywhere gives the focus
  // The sink must receive 0x04 for 0x10004: the bits of the higher part are dropped.
  EXPECT_TRUE(input->keyEvent(0x10004, "a", {"ctrl"}, true));
  // The "a" is passed in on purpose, to show that RemoteInput itself removes the text from a
  // release.
  EXPECT_TRUE(input->keyEvent(0x04, "a", {"ctrl"}, false));
  const auto keys = sink.of("key");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].code, 0x04) << "the usage within the keyboard page";
  EXPECT_EQ(keys[0].text, "a");
  EXPECT_EQ(keys[0].mods, std::vector<std::string>{"ctrl"});
  EXPECT_TRUE(keys[0].down);
  EXPECT_EQ(keys[1].text, std::nullopt) << "a release carries no character";
  EXPECT_FALSE(keys[1].down);

  input->setFocused(false);
  EXPECT_FALSE(input->keyEvent(0x05, "b", {}, true));
  input->setFocused(true);
  sink.control = false;
  EXPECT_FALSE(input->keyEvent(0x05, "b", {}, true)) << "view only: local shortcuts keep the key";
  EXPECT_EQ(sink.of("key").size(), 2u);
}

TEST_F(RemoteInputTest, GoingAwayDropsPendingMovesAndWheelAndReleasesHeldButtons) {
  input->pointerDown(at(0.2, 0.3), RemoteInput::kLeft | RemoteInput::kRight);
  input->pointerMove(at(0.4, 0.5), RemoteInput::kLeft | RemoteInput::kRight);
  input->scroll(0, 40);
  // No time has passed since the events, so the move and the wheel delta are still waiting when
  // the input is destroyed. Its destructor has to send the two releases.
  input.reset();
  // Runs well past the 16 ms window: a timer left behind would fire here, after its owner is gone.
  advance(50);
  EXPECT_TRUE(sink.of("move").empty());
  EXPECT_TRUE(sink.of("wheel").empty());
  const auto buttons = sink.of("button");
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_FALSE(buttons[2].down);
  EXPECT_EQ(buttons[2].button, MouseButton::left);
  EXPECT_FALSE(buttons[3].down);
  EXPECT_EQ(buttons[3].button, MouseButton::right);
  // This position comes from the move that was never sent, not from the press at 0.2.
  EXPECT_NEAR(buttons[3].x, 0.4, 1e-9) << "at the last position";
}

TEST_F(RemoteInputTest, HoverFollowsTheMouseButNotTouchAndClearsOnLeaving) {
  // Hover is kept in view coordinates and also outside the video: this point lies in the upper
  // bar.
  input->pointerMove({10, 20}, 0);
  ASSERT_TRUE(input->hover());
  EXPECT_EQ(*input->hover(), (ViewPoint{10, 20}));
  input->pointerLeft();
  EXPECT_FALSE(input->hover());
  input->pointerMove(at(0.5, 0.5), RemoteInput::kLeft, /*mouse=*/false);
  EXPECT_FALSE(input->hover());
}

}  // namespace
}  // namespace vx
