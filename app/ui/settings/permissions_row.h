// SPDX-License-Identifier: GPL-3.0-or-later
// PermissionsRow: "Permissions" with a badge, "Granted" while the status is
// unknown or both screen capture and input control are granted, "To grant"
// otherwise, and the button that opens the permissions assistant. Main
// thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/settings/settings_context.h"

namespace vx {

class PermissionsRow : public Gtk::Box {
 public:
  explicit PermissionsRow(const SettingsContext& context);

  void refresh();

  Gtk::Label& titleLabel() { return title_; }
  VxBadge& badge() { return badge_; }
  VxGhostButton& assistantButton() { return button_; }

 private:
  const SettingsContext& ctx_;
  Gtk::Label title_;
  VxBadge badge_;
  VxGhostButton button_;
};

}  // namespace vx
