// SPDX-License-Identifier: GPL-3.0-or-later
// PermanentPasswordRow: "Permanent password (unattended access)" with the
// line under it (the rule, or "Enable two-factor authentication first."),
// the Set / Not set badge and the button: "Set up" opens the dialog and
// needs a signed-in account with two-factor codes; "Delete" removes the
// password at once and is always available, so that unattended access can
// be withdrawn even after signing out. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/settings/settings_context.h"

namespace vx {

class PermanentPasswordRow : public Gtk::Box {
 public:
  explicit PermanentPasswordRow(const SettingsContext& context);

  void refresh();

  Gtk::Label& titleLabel() { return title_; }
  Gtk::Label& lineLabel() { return line_; }
  VxBadge& badge() { return badge_; }
  VxGhostButton& button() { return button_; }

 private:
  void press();

  const SettingsContext& ctx_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label line_;
  VxBadge badge_;
  VxGhostButton button_;
};

}  // namespace vx
