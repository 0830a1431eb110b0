// SPDX-License-Identifier: GPL-3.0-or-later
// FakeTray: a system tray for tests. It keeps the icon and menu it was given,
// whether it was destroyed, and lets the test click menu items. Main thread
// only.
#pragma once

#include <string>
#include <vector>

#include "runtime/listener_list.h"
#include "runtime/tray.h"

namespace vx::test {

class FakeTray : public rt::Tray {
 public:
  std::string icon;
  std::vector<rt::TrayMenuItem> menu;
  int menuUpdates = 0;
  bool destroyed = false;

  // Clicks the item with this key, as the desktop would: disabled items and
  // separators do nothing. False when there is no such clickable item.
  bool click(const std::string& key);

  void setIcon(const std::string& imagePath) override { icon = imagePath; }
  void setContextMenu(const std::vector<rt::TrayMenuItem>& items) override;
  void destroy() override;
  rt::Connection onMenuItemClick(std::function<void(const std::string&)> listener) override;

 private:
  rt::ListenerList<const std::string&> clicks_;
};

}  // namespace vx::test
