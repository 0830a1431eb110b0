// SPDX-License-Identifier: GPL-3.0-or-later
// X11InputProbe: a test's own view of an X server ($DISPLAY unless named),
// to read back what the shell injected: a window covering the whole screen
// that has the input focus and records the key and button events it
// receives (with the text of each key press), and the pointer position. It
// can paint marks on itself, so that a viewer of that screen sees them. No X header here:
// Xlib's macros would break the code that includes this. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace vx::test {

class X11InputProbe {
 public:
  struct Event {
    enum class Kind { keyPress, keyRelease, buttonPress, buttonRelease };
    Kind kind;
    unsigned detail = 0;  // keycode or button number
    int xRoot = 0;
    int yRoot = 0;
    std::string text;  // key presses: the characters the key produces
  };
  struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
  };

  // display: an X display name such as ":91"; empty means $DISPLAY.
  explicit X11InputProbe(const std::string& display = {});
  ~X11InputProbe();
  X11InputProbe(const X11InputProbe&) = delete;
  X11InputProbe& operator=(const X11InputProbe&) = delete;

  // False (with a reason) when the display or the window is not available.
  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

  Point pointer();
  // Paints a rectangle of the probe window in a 0xRRGGBB colour (the
  // window's own background is 0x336699).
  void fillRect(int x, int y, int width, int height, unsigned rgb);
  // Puts the window back on top with the input focus (a program on the same
  // display may have raised its own window over it).
  void focus();
  // Reads what has arrived so far and returns every event received.
  const std::vector<Event>& events();
  void clearEvents();
  // The text of every key press received, concatenated.
  std::string typedText();

 private:
  struct X;
  X* x_ = nullptr;
  std::string error_;
  int width_ = 0;
  int height_ = 0;
  std::vector<Event> events_;
};

}  // namespace vx::test
