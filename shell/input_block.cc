// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/input_block.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <glib-unix.h>

#include <cstring>

namespace vx::shell {

namespace {

// The supporter's input arrives through XTest: its devices stay free.
bool isPhysicalSlave(const XIDeviceInfo& info) {
  if (info.use != XISlavePointer && info.use != XISlaveKeyboard) return false;
  return !(info.name && std::strstr(info.name, "XTEST"));
}

}  // namespace

InputBlock::~InputBlock() { release(); }

bool InputBlock::releases(unsigned long keysym) { return keysym == XK_Escape; }

bool InputBlock::set(bool on) {
  if (!on) {
    release();
    return true;
  }
  if (blocking()) return true;
  const char* session = g_getenv("XDG_SESSION_TYPE");
  if ((session && std::strcmp(session, "wayland") == 0) || !g_getenv("DISPLAY")) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  int event = 0, error = 0, major = 2, minor = 0;
  if (!XQueryExtension(d, "XInputExtension", &xiOpcode_, &event, &error) ||
      XIQueryVersion(d, &major, &minor) != Success) {
    XCloseDisplay(d);
    return false;
  }
  display_ = d;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(d, XIAllDevices, &count);
  const Window root = DefaultRootWindow(d);
  for (int i = 0; devices && i < count; ++i) {
    if (!isPhysicalSlave(devices[i])) continue;
    // Only a keyboard's key presses are read (for Escape); everything else
    // the devices do is thrown away.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (devices[i].use == XISlaveKeyboard) XISetMask(bits, XI_KeyPress);
    XIEventMask mask{devices[i].deviceid, sizeof(bits), bits};
    if (XIGrabDevice(d, devices[i].deviceid, root, CurrentTime, None, XIGrabModeAsync, XIGrabModeAsync, False, &mask) ==
        GrabSuccess)
      grabbed_.push_back(devices[i].deviceid);
  }
  if (devices) XIFreeDeviceInfo(devices);
  XSync(d, False);
  if (grabbed_.empty()) {
    release();
    return false;
  }
  watch_ = g_unix_fd_add(ConnectionNumber(d), G_IO_IN, &InputBlock::onReadable, this);
  return true;
}

gboolean InputBlock::onReadable(gint, GIOCondition, gpointer data) {
  static_cast<InputBlock*>(data)->drain();
  return G_SOURCE_CONTINUE;
}

void InputBlock::drain() {
  Display* d = display_;
  if (!d) return;
  bool release = false;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != xiOpcode_ || !XGetEventData(d, cookie)) continue;
    if (cookie->evtype == XI_KeyPress) {
      const auto* key = static_cast<XIDeviceEvent*>(cookie->data);
      release = release || releases(XkbKeycodeToKeysym(d, static_cast<KeyCode>(key->detail), 0, 0));
    }
    XFreeEventData(d, cookie);
  }
  if (release) {
    g_message("input block: ended by Escape at the device");
    this->release();
  }
}

void InputBlock::release() {
  if (watch_) g_source_remove(watch_);
  watch_ = 0;
  grabbed_.clear();
  // Closing the connection ends its grabs.
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
}

}  // namespace vx::shell
