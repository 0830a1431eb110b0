// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/xvfb_display.h"

#include <algorithm>
#include <cctype>

#include "tests/support/loop.h"

namespace vx::test {

XvfbDisplay::XvfbDisplay(int width, int height) : width_(width), height_(height) {
  // -displayfd 1: the server writes the number it chose on its standard
  // output, which ChildProcess reads line by line.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  if (!xvfb_.start({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-noreset", "-nolisten", "tcp"})) return;
  // Other output may come before the number, so the first line made only of digits counts: "91"
  // becomes the name ":91".
  auto number = [this]() -> std::string {
    for (const auto& line : xvfb_.lines()) {
      if (!line.empty() && std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isdigit(c); }))
        return line;
    }
    return {};
  };
  runLoopUntil([&] { return !number().empty() || !xvfb_.running(); }, std::chrono::seconds(20));
  if (auto n = number(); !n.empty()) name_ = ":" + n;
}

XvfbDisplay::~XvfbDisplay() {
  if (xvfb_.running()) xvfb_.stop();
}

std::string XvfbDisplay::error() const {
  std::string out;
  for (const auto& line : xvfb_.lines()) out += line + "\n";
  return out;
}

}  // namespace vx::test
