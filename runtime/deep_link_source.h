// SPDX-License-Identifier: GPL-3.0-or-later
// DeepLinkSource: the facility that hands the app the links it was opened
// with: the link of the program's start, and links that arrive while it
// runs. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/connection.h"

namespace vx::rt {

class DeepLinkSource {
 public:
  static constexpr std::string_view kFacilityName = "deep_links";
  virtual ~DeepLinkSource() = default;

  virtual std::optional<std::string> initialLink() const = 0;
  // onLink gets each later link, onError each failure of the source.
  virtual Connection listen(std::function<void(const std::string& link)> onLink,
                            std::function<void(const std::string& error)> onError) = 0;
};

}  // namespace vx::rt
