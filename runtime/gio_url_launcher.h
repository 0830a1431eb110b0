// SPDX-License-Identifier: GPL-3.0-or-later
// GioUrlLauncher: the URL-launcher facility over GIO's default handler for a
// URI scheme. Main thread only; completions arrive on the main loop.
#pragma once

#include "runtime/url_launcher.h"

namespace vx::rt {

class GioUrlLauncher : public UrlLauncher {
 public:
  void launch(const std::string& url, std::function<void(bool ok, const std::string& error)> done) override;
};

}  // namespace vx::rt
