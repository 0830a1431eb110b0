// SPDX-License-Identifier: GPL-3.0-or-later
// SettingsCard: one card of the settings screen. refresh() redraws every
// text and value from the controller and the current language; it runs on
// every notification of either, never writes a setting back, and keeps what
// the user is typing. Main thread only.
#pragma once

#include <gtkmm/box.h>

#include "app/ui/settings/settings_context.h"
#include "base/lifetime.h"

namespace vx {

class SettingsCard : public Gtk::Box {
 public:
  explicit SettingsCard(const SettingsContext& context) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), ctx_(context) {}

  virtual void refresh() = 0;

 protected:
  const SettingsContext& ctx_;
  // Work that outlives a click (dialogs, account calls) checks it after
  // every wait.
  Lifetime lifetime_;
};

}  // namespace vx
