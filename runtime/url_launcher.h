// SPDX-License-Identifier: GPL-3.0-or-later
// UrlLauncher: the facility that opens a link with the desktop's default
// handler for its scheme. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vx::rt {

class UrlLauncher {
 public:
  static constexpr std::string_view kFacilityName = "url_launcher";
  virtual ~UrlLauncher() = default;

  // done(true) once a handler was started, done(false, error) otherwise;
  // always later on the main loop.
  virtual void launch(const std::string& url, std::function<void(bool ok, const std::string& error)> done) = 0;
};

}  // namespace vx::rt
