// X11InputProbe: a test's own view of the X server named by $DISPLAY, to read
// back what the shell injected: a window covering the whole screen that has
// the input focus and records the key and button events it receives (with
// the text of each key press), and the pointer position. No X header here:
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

  X11InputProbe();
  ~X11InputProbe();
  X11InputProbe(const X11InputProbe&) = delete;
  X11InputProbe& operator=(const X11InputProbe&) = delete;

  // False (with a reason) when the display or the window is not available.
  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

  Point pointer();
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
