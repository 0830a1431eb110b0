// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_platform_icon.h"

#include <algorithm>
#include <cctype>

namespace vx {

std::optional<VxIconKind> platformIconData(std::string_view name) {
  std::string lower(name);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // plain char can hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "macos" || lower == "ios") return VxIconKind::apple;
  if (lower == "android") return VxIconKind::android;
  if (lower == "windows") return VxIconKind::desktop;
  if (lower == "linux") return VxIconKind::computer;
  if (lower == "web") return VxIconKind::globe;
  return std::nullopt;
}

VxPlatformIcon::VxPlatformIcon(const std::string& platform) {
  get_style_context()->add_class("vx-platform-icon");
  if (auto kind = platformIconData(platform)) {
    icon_ = std::make_unique<VxIcon>(*kind, 14);
    icon_->get_style_context()->add_class("vx-platform-icon");
    pack_start(*icon_, false, false);
    set_tooltip_text(platform);
    show_all();
  } else {
    // Keeps a parent's show_all() from revealing the empty box.
    set_no_show_all(true);
    hide();
  }
}

}  // namespace vx
