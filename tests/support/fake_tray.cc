// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_tray.h"

namespace vx::test {

// Holds the latest menu and passes clicks on it to listeners. The first item with the key decides
// the result; once destroyed, every click returns false.
bool FakeTray::click(const std::string& key) {
  if (destroyed) return false;
  for (const auto& item : menu) {
    if (item.key != key) continue;
    if (item.disabled || item.kind == rt::TrayMenuItem::Kind::Separator) return false;
    clicks_.notify(key);
    return true;
  }
  return false;
}

void FakeTray::setContextMenu(const std::vector<rt::TrayMenuItem>& items) {
  // Replaces the whole menu; menuUpdates also counts identical ones.
  menu = items;
  ++menuUpdates;
}

void FakeTray::destroy() {
  destroyed = true;
  icon.clear();
  menu.clear();
}

rt::Connection FakeTray::onMenuItemClick(std::function<void(const std::string&)> listener) {
  return clicks_.add(std::move(listener));
}

}  // namespace vx::test
