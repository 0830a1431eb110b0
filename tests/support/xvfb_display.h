// SPDX-License-Identifier: GPL-3.0-or-later
// XvfbDisplay: a private X server for one device of a test, started with
// Xvfb's -displayfd so that it picks a free display number itself. Stopped
// (and waited for) when the object goes away. Main thread only.
#pragma once

#include <string>

#include "tests/support/child_process.h"

namespace vx::test {

class XvfbDisplay {
 public:
  XvfbDisplay(int width = 1920, int height = 1080);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // False (with the server's output in error()) when it did not start.
  bool ready() const { return !name_.empty(); }
  std::string error() const;
  // ":N"
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  ChildProcess xvfb_;
  std::string name_;
};

}  // namespace vx::test
