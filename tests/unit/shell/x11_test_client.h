// SPDX-License-Identifier: GPL-3.0-or-later
// A small X client for tests of the input channel against the real X server
// named by DISPLAY: a full-screen window that receives the injected pointer
// and key events, helpers to read them, optional two-monitor layout through
// xrandr, and the keyboard mapping restored at the end (the channel remaps a
// scratch keycode and some tests remap a key). Fails loudly without DISPLAY.
#pragma once

// Before any X header: X.h defines Success, None, Bool and Status as macros,
// which would break these.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/channel_value.h"
#include "shell/input_channel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/input_keys.h"
#include "shell/input_monitors.h"
#include "shell/input_pointer.h"

namespace vx::test {

class X11ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = g_getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "these tests inject input into a real X server: set DISPLAY "
                                        "(make test runs them under its own Xvfb)";
    dpy_ = XOpenDisplay(nullptr);
    ASSERT_NE(dpy_, nullptr) << "cannot open display " << display;
    xrandr_ = g_find_program_in_path("xrandr");
    XDisplayKeycodes(dpy_, &minKeycode_, &maxKeycode_);
    savedMap_ =
        XGetKeyboardMapping(dpy_, static_cast<KeyCode>(minKeycode_), maxKeycode_ - minKeycode_ + 1, &savedPerKeycode_);
    int screen = DefaultScreen(dpy_);
    screenWidth_ = DisplayWidth(dpy_, screen);
    screenHeight_ = DisplayHeight(dpy_, screen);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = kLeftColor;
    attrs.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, screenWidth_, screenHeight_, 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    // The right half shows another colour, so a capture shows which part it took.
    XSetWindowAttributes childAttrs{};
    childAttrs.background_pixel = kRightColor;
    Window right = XCreateWindow(dpy_, window_, screenWidth_ / 2, 0, screenWidth_ - screenWidth_ / 2, screenHeight_, 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &childAttrs);
    XMapWindow(dpy_, right);
    XMapRaised(dpy_, window_);
    ASSERT_TRUE(waitFor([&](const XEvent& e) { return e.type == MapNotify && e.xmap.window == window_; }))
        << "test window never mapped";
    XSetInputFocus(dpy_, window_, RevertToParent, CurrentTime);
    XSync(dpy_, False);
    events_.clear();
  }

  void TearDown() override {
    if (!dpy_) return;
    if (channel_) call("releaseAll");
    channel_.reset();
    if (monitorsDefined_) deleteMonitors();
    if (savedMap_) {
      XChangeKeyboardMapping(dpy_, minKeycode_, savedPerKeycode_, savedMap_, maxKeycode_ - minKeycode_ + 1);
      XFree(savedMap_);
    }
    if (window_) XDestroyWindow(dpy_, window_);
    XSync(dpy_, False);
    XCloseDisplay(dpy_);
    g_free(xrandr_);
  }

  // The channel under test; created on first use, so that it reads the
  // monitors as the test defined them.
  shell::InputChannel& channel() {
    if (!channel_) channel_ = std::make_unique<shell::InputChannel>();
    return *channel_;
  }

  rt::MethodResult call(const std::string& method, rt::Value args = {}) {
    std::optional<rt::MethodResult> answer;
    channel().handle(method, args, [&](rt::MethodResult r) { answer = std::move(r); });
    EXPECT_TRUE(answer.has_value()) << method << " did not answer before returning";
    return answer.value_or(rt::MethodResult::error("no_answer"));
  }

  // Waits until the server has processed everything the channel sent: the
  // cursor image request is a round trip on the channel's own connection.
  void syncChannel() { call("cursorImage", rt::Map{{"since", -1}}); }

  // Two side-by-side monitors, LEFT (primary) and RIGHT, 960 x 1080 each.
  void defineTwoMonitors() {
    ASSERT_NE(xrandr_, nullptr) << "xrandr is needed to define monitors";
    monitorsDefined_ = true;
    // "*" makes LEFT the primary monitor.
    ASSERT_TRUE(run({xrandr_, "--setmonitor", "*LEFT", "960/254x1080/286+0+0", "screen"}));
    ASSERT_TRUE(run({xrandr_, "--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"}));
  }
  void deleteMonitors() {
    run({xrandr_, "--delmonitor", "LEFT"});
    run({xrandr_, "--delmonitor", "RIGHT"});
    monitorsDefined_ = false;
  }

  struct PointerState {
    int x = 0;
    int y = 0;
    unsigned mask = 0;
  };
  PointerState pointer() {
    Window root, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry, mask};
  }

  // Every event that reached the test window so far (after syncing the channel).
  const std::vector<XEvent>& events() {
    syncChannel();
    XSync(dpy_, False);
    XEvent e;
    while (XCheckWindowEvent(dpy_, window_, ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask, &e))
      events_.push_back(e);
    return events_;
  }
  void clearEvents() {
    events();
    events_.clear();
  }

  // Compact descriptions ("KeyPress 38", "ButtonRelease 5") for readable expectations.
  std::vector<std::string> eventNames() {
    std::vector<std::string> out;
    for (const XEvent& e : events()) {
      switch (e.type) {
        case KeyPress:
          out.push_back("KeyPress " + std::to_string(e.xkey.keycode));
          break;
        case KeyRelease:
          out.push_back("KeyRelease " + std::to_string(e.xkey.keycode));
          break;
        case ButtonPress:
          out.push_back("ButtonPress " + std::to_string(e.xbutton.button));
          break;
        case ButtonRelease:
          out.push_back("ButtonRelease " + std::to_string(e.xbutton.button));
          break;
        default:
          break;
      }
    }
    return out;
  }

  // The keysym the server currently maps at a keycode's first position.
  KeySym firstKeysym(KeyCode kc) {
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(dpy_, kc, 1, &per);
    KeySym k = syms && per > 0 ? syms[0] : NoSymbol;
    if (syms) XFree(syms);
    return k;
  }
  void setKeysyms(KeyCode kc, std::vector<KeySym> syms) {
    XChangeKeyboardMapping(dpy_, kc, static_cast<int>(syms.size()), syms.data(), 1);
    XSync(dpy_, False);
  }

  // True when some key or button is down on the server.
  bool anyKeyDown() {
    char keys[32];
    XQueryKeymap(dpy_, keys);
    for (char k : keys)
      if (k) return true;
    return false;
  }

  template <typename Pred>
  bool waitFor(Pred pred, int limitMs = 5000) {
    gint64 end = g_get_monotonic_time() + limitMs * 1000;
    while (g_get_monotonic_time() < end) {
      while (XPending(dpy_) > 0) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (pred(e)) return true;
      }
      g_usleep(1000);
    }
    return false;
  }

  static bool run(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    gint status = -1;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                      nullptr, &status, nullptr))
      return false;
    return g_spawn_check_wait_status(status, nullptr);
  }

  static constexpr unsigned long kLeftColor = 0x3366CC;
  static constexpr unsigned long kRightColor = 0xCC6633;

  Display* dpy_ = nullptr;
  Window window_ = 0;
  int screenWidth_ = 0;
  int screenHeight_ = 0;

 private:
  std::unique_ptr<shell::InputChannel> channel_;
  std::vector<XEvent> events_;
  gchar* xrandr_ = nullptr;
  bool monitorsDefined_ = false;
  int minKeycode_ = 0;
  int maxKeycode_ = 0;
  int savedPerKeycode_ = 0;
  KeySym* savedMap_ = nullptr;
};

}  // namespace vx::test
