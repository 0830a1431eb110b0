// SPDX-License-Identifier: GPL-3.0-or-later
// FakeUrlLauncher: records the links it is asked to open and answers each
// later on the main loop (through the current scheduler) with `succeed`.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "runtime/url_launcher.h"

namespace vx::test {

class FakeUrlLauncher : public rt::UrlLauncher {
 public:
  std::vector<std::string> launched;
  bool succeed = true;

  void launch(const std::string& url, std::function<void(bool, const std::string&)> done) override;
};

}  // namespace vx::test
