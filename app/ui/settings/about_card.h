// SPDX-License-Identifier: GPL-3.0-or-later
// AboutCard: "About": the anonymous telemetry switch, then the product mark
// beside "Vexel <version>. End-to-end encryption, European
// infrastructure.". Main thread only.
#pragma once

#include <gtkmm/label.h>

#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_mark.h"
#include "app/ui/common/vx_switch_row.h"
#include "app/ui/settings/settings_card.h"

namespace vx {

class AboutCard : public SettingsCard {
 public:
  explicit AboutCard(const SettingsContext& context);

  void refresh() override;

  VxSwitchRow& telemetrySwitch() { return telemetry_; }
  Gtk::Label& aboutLabel() { return text_; }
  VxCard& card() { return card_; }

 private:
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
  VxSwitchRow telemetry_;
  Gtk::Box product_{Gtk::ORIENTATION_HORIZONTAL, 12};
  VxMark mark_{28};
  Gtk::Label text_;
  VxCard card_;
};

}  // namespace vx
