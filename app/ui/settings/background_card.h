// SPDX-License-Identifier: GPL-3.0-or-later
// BackgroundCard: "Background and startup": running in the background, the
// floating session tools, the session statistics, shrinking the window
// while controlled, and launching at login, which first asks the shell to
// write or remove the autostart entry and only then stores the setting.
// Main thread only.
#pragma once

#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_switch_row.h"
#include "app/ui/settings/settings_card.h"
#include "base/task.h"

namespace vx {

class BackgroundCard : public SettingsCard {
 public:
  explicit BackgroundCard(const SettingsContext& context);

  void refresh() override;

  VxSwitchRow& runInBackgroundSwitch() { return background_; }
  VxSwitchRow& floatingToolsSwitch() { return floating_; }
  VxSwitchRow& statsSwitch() { return stats_; }
  VxSwitchRow& miniSwitch() { return mini_; }
  VxSwitchRow& launchAtLoginSwitch() { return launch_; }
  VxCard& card() { return card_; }
  // A launch-at-login change is on its way to the shell.
  bool launching() const { return launching_; }

 private:
  Task<void> setLaunchAtLogin(bool on);

  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
  VxSwitchRow background_;
  VxSwitchRow floating_;
  VxSwitchRow stats_;
  VxSwitchRow mini_;
  VxSwitchRow launch_;
  VxCard card_;
  bool launching_ = false;
};

}  // namespace vx
