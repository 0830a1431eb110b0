// SPDX-License-Identifier: GPL-3.0-or-later
// Tray: the facility that shows one icon in the desktop's system tray with a
// context menu and reports clicks on its items. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/connection.h"

namespace vx::rt {

struct TrayMenuItem {
  enum class Kind { Normal, Checkbox, Separator };
  std::string key;
  std::string label;
  Kind kind = Kind::Normal;
  bool checked = false;
  bool disabled = false;
  bool operator==(const TrayMenuItem&) const = default;
};

class Tray {
 public:
  static constexpr std::string_view kFacilityName = "tray";
  virtual ~Tray() = default;

  // The icon: a theme icon name ("vexel-tray"), or an image file's path
  // (anything with a "/").
  virtual void setIcon(const std::string& icon) = 0;
  // Replaces the whole context menu.
  virtual void setContextMenu(const std::vector<TrayMenuItem>& items) = 0;
  virtual void destroy() = 0;
  // Called with the item's key on each click of an enabled item.
  virtual Connection onMenuItemClick(std::function<void(const std::string& key)> listener) = 0;
};

}  // namespace vx::rt
