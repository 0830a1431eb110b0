// SPDX-License-Identifier: GPL-3.0-or-later
// DeviceCard: the home screen's first card, "This device": the grouped ID in
// the identifier box (Copy puts it on the clipboard), the current session
// password as selectable text, "Share invitation" and "Renew" side by side,
// and, only while the desktop permissions are known and screen capture and
// input control are not both granted, a warning box that opens the
// permissions assistant. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>

#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_card_content.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_id_box.h"
#include "app/ui/common/vx_warning_box.h"

namespace vx {

class AppController;
class L10n;

class DeviceCard : private VxCardContent, public VxCard {
 public:
  struct Actions {
    std::function<void()> copyId;
    std::function<void()> share;
    std::function<void()> renew;
    std::function<void()> openPermissions;
  };

  DeviceCard(const L10n& l10n, Actions actions);

  void update(const AppController& controller, const L10n& l10n);

  VxIdBox& idBox() { return idBox_; }
  Gtk::Label& passwordLabel() { return password_; }
  VxGhostButton& shareButton() { return share_; }
  // Shown only when permissions are missing.
  Gtk::EventBox& permissionsBox() { return permissionsClick_; }
  VxWarningBox& permissionsWarning() { return permissions_; }

 private:
  Actions actions_;
  VxIdBox idBox_;
  Gtk::Box passwordRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label passwordCaption_;
  Gtk::Label password_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxGhostButton share_;
  VxGhostButton renew_;
  Gtk::EventBox permissionsClick_;
  VxWarningBox permissions_;
};

}  // namespace vx
