// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/x11_input_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>

namespace vx::test {

// Covers an X screen with one window and turns the input that reaches it into a plain list of
// events. The constructor connects, maps the window and takes the focus, leaving a failure in the
// error text instead of throwing. events() drains Xlib's queue into the list; clearEvents() and
// typedText() go through it, so they also take in what has arrived up to that call. Without a
// connection the methods do nothing and pointer() gives 0,0.
struct X11InputProbe::X {
  Display* dpy = nullptr;
  Window window = 0;
};

X11InputProbe::X11InputProbe(const std::string& display) : x_(new X) {
  // The capture reads the screen on GStreamer's threads through its own
  // connections while this one and the shell's are used on the main thread:
  // Xlib's shared state needs its locks (a no-op when already done).
  XInitThreads();
  x_->dpy = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!x_->dpy) {
    error_ = "cannot open the X display (DISPLAY)";
    return;
  }
  Display* dpy = x_->dpy;
  const int screen = DefaultScreen(dpy);
  width_ = DisplayWidth(dpy, screen);
  height_ = DisplayHeight(dpy, screen);
  XSetWindowAttributes attrs{};
  // Keeps a window manager from framing, moving or resizing the window, so it stays at 0,0 in full
  // size. The focus then has to be set by hand.
  attrs.override_redirect = True;
  attrs.background_pixel = 0x336699;
  // StructureNotifyMask brings the MapNotify awaited below; the other masks bring the input that
  // events() reads.
  attrs.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
  x_->window = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, width_, height_, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
  XMapRaised(dpy, x_->window);
  XSync(dpy, False);
  // Wait for the map before taking the focus (the focus needs a viewable window).
  const gint64 end = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  bool mapped = false;
  while (!mapped && g_get_monotonic_time() < end) {
    XEvent e;
    // This check does not block, so the loop can give up after five seconds. Events of other types
    // stay queued.
    if (XCheckTypedWindowEvent(dpy, x_->window, MapNotify, &e)) {
      mapped = true;
    } else {
      g_usleep(1000);
    }
  }
  if (!mapped) {
    error_ = "the probe window was never mapped";
    return;
  }
  XSetInputFocus(dpy, x_->window, RevertToParent, CurrentTime);
  // Once this returns the server has handled the focus request, so keys injected afterwards
  // through another connection find the window focused.
  XSync(dpy, False);
}

X11InputProbe::~X11InputProbe() {
  if (x_->dpy) {
    // The window is 0 if the constructor never got as far as creating it.
    if (x_->window) XDestroyWindow(x_->dpy, x_->window);
    XSync(x_->dpy, False);
    XCloseDisplay(x_->dpy);
  }
  delete x_;
}

X11InputProbe::Point X11InputProbe::pointer() {
  if (!x_->dpy) return {};
  Window root, child;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(x_->dpy, DefaultRootWindow(x_->dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return {rx, ry};
}

void X11InputProbe::fillRect(int x, int y, int width, int height, unsigned rgb) {
  if (!x_->dpy) return;
  // No record of the marks is kept and nothing repaints them, so a mark lost under another window
  // has to be painted again.
  GC gc = XCreateGC(x_->dpy, x_->window, 0, nullptr);
  XSetForeground(x_->dpy, gc, rgb);
  XFillRectangle(x_->dpy, x_->window, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFreeGC(x_->dpy, gc);
  XSync(x_->dpy, False);
}

void X11InputProbe::focus() {
  if (!x_->dpy) return;
  XRaiseWindow(x_->dpy, x_->window);
  XSetInputFocus(x_->dpy, x_->window, RevertToParent, CurrentTime);
  XSync(x_->dpy, False);
}

const std::vector<X11InputProbe::Event>& X11InputProbe::events() {
  if (!x_->dpy) return events_;
  // The round trip brings in the events the server has already sent; the checks below do not wait
  // for any.
  XSync(x_->dpy, False);
  XEvent e;
  // A new keyboard layout: read key presses with the new map.
  while (XCheckTypedEvent(x_->dpy, MappingNotify, &e)) XRefreshKeyboardMapping(&e.xmapping);
  while (
      XCheckWindowEvent(x_->dpy, x_->window, ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask, &e)) {
    Event out{};
    switch (e.type) {
      case KeyPress: {
        out.kind = Event::Kind::keyPress;
        out.detail = e.xkey.keycode;
        char buf[32] = {};
        KeySym sym = 0;
        // Applies the modifiers held at the press: the A key with Shift gives "A" and n = 1, while
        // Shift alone gives n = 0 and an empty text.
        const int n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
        out.text.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        break;
      }
      case KeyRelease:
        out.kind = Event::Kind::keyRelease;
        out.detail = e.xkey.keycode;
        break;
      case ButtonPress:
      case ButtonRelease:
        out.kind = e.type == ButtonPress ? Event::Kind::buttonPress : Event::Kind::buttonRelease;
        out.detail = e.xbutton.button;
        out.xRoot = e.xbutton.x_root;
        out.yRoot = e.xbutton.y_root;
        break;
      default:
        continue;
    }
    events_.push_back(out);
  }
  return events_;
}

void X11InputProbe::clearEvents() {
  // Drains first, so that input already delivered is dropped too and does not turn up in the next
  // events().
  events();
  events_.clear();
}

std::string X11InputProbe::typedText() {
  std::string text;
  // Nothing is consumed: a second call returns the same text plus whatever was typed since.
  for (const Event& e : events())
    if (e.kind == Event::Kind::keyPress) text += e.text;
  return text;
}

}  // namespace vx::test
