// SPDX-License-Identifier: GPL-3.0-or-later
// XScreen: a test's own connection to one device's X display, to look at
// it and act on it as a person would: grab the screen (or a part of it),
// find a colour on it, move and click the pointer and type through XTest.
// Header-only, because Xlib's macros must come after every other header of
// the file that uses it. Main thread only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/screen_rect.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vx::test {

class ScreenImage {
 public:
  ScreenImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

  static bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
  }
  // How many pixels of `area` (the whole image by default) are near rgb.
  long count(std::uint32_t rgb, int tolerance, std::optional<ScreenRect> area = std::nullopt) const {
    ScreenRect r = area.value_or(ScreenRect{0, 0, width, height});
    long n = 0;
    for (int y = std::max(0, r.y); y < std::min(height, r.y + r.height); ++y)
      for (int x = std::max(0, r.x); x < std::min(width, r.x + r.width); ++x)
        if (near(at(x, y), rgb, tolerance)) ++n;
    return n;
  }
  // The bounding box of the pixels near rgb inside `area`, when there are
  // at least minPixels of them.
  std::optional<ScreenRect> find(std::uint32_t rgb, int tolerance, long minPixels = 50,
                                 std::optional<ScreenRect> area = std::nullopt) const {
    ScreenRect r = area.value_or(ScreenRect{0, 0, width, height});
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    long n = 0;
    for (int y = std::max(0, r.y); y < std::min(height, r.y + r.height); ++y)
      for (int x = std::max(0, r.x); x < std::min(width, r.x + r.width); ++x) {
        if (!near(at(x, y), rgb, tolerance)) continue;
        ++n;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    if (n < minPixels) return std::nullopt;
    return ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  int width;
  int height;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

class XScreen {
 public:
  explicit XScreen(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {}
  ~XScreen() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  bool ready() const { return dpy_ != nullptr; }

  // The whole screen, or the given part of it.
  ScreenImage grab(std::optional<ScreenRect> area = std::nullopt) {
    Window root = DefaultRootWindow(dpy_);
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy_, root, &attrs);
    const ScreenRect r = area.value_or(ScreenRect{0, 0, attrs.width, attrs.height});
    ScreenImage image(r.width, r.height);
    XImage* x = XGetImage(dpy_, root, r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
    if (!x) return image;
    for (int y = 0; y < r.height; ++y)
      for (int xx = 0; xx < r.width; ++xx)
        image.pixels[static_cast<std::size_t>(y) * r.width + xx] = XGetPixel(x, xx, y) & 0xFFFFFF;
    XDestroyImage(x);
    return image;
  }

  void move(int x, int y) {
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XSync(dpy_, False);
  }
  void button(unsigned button, bool down) {
    XTestFakeButtonEvent(dpy_, button, down ? True : False, CurrentTime);
    XSync(dpy_, False);
  }
  void click(int x, int y, unsigned b = 1) {
    move(x, y);
    button(b, true);
    button(b, false);
  }
  // Presses and releases the key of a keysym, with Shift when the keysym
  // sits at the second level.
  void key(KeySym sym) {
    KeyCode code = XKeysymToKeycode(dpy_, sym);
    if (code == 0) return;
    const bool shift = XkbKeycodeToKeysymCompat(code, 0) != sym;
    KeyCode shiftCode = XKeysymToKeycode(dpy_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(dpy_, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(dpy_, shiftCode, False, CurrentTime);
    XSync(dpy_, False);
  }
  // ASCII text, one key at a time.
  void type(const std::string& text) {
    for (char c : text) key(c == ' ' ? XK_space : static_cast<KeySym>(static_cast<unsigned char>(c)));
  }

 private:
  KeySym XkbKeycodeToKeysymCompat(KeyCode code, int index) {
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(dpy_, code, 1, &per);
    KeySym out = (syms && index < per) ? syms[index] : NoSymbol;
    if (syms) XFree(syms);
    return out;
  }

  Display* dpy_;
};

}  // namespace vx::test
