// SPDX-License-Identifier: GPL-3.0-or-later
// LinkDeviceSheet: asks before a link that wants this device's account to
// take in the remote device does so. It names the device (its name once the
// session knows it, and its grouped ID) and offers "Not now" and "Link to
// my account"; only the latter confirms. show() completes with the answer;
// closing the sheet by a click outside is "not now". Main thread only;
// lives inside the sheet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>

#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx {

class L10n;
class SessionEngine;

class LinkDeviceSheet : public Gtk::Box {
 public:
  static constexpr int kConfirmed = 1;

  LinkDeviceSheet(std::shared_ptr<SessionEngine> engine, const L10n& l10n, VxDialogHandle handle);

  // True only when the user confirmed.
  static Task<bool> show(Gtk::Window& window, std::shared_ptr<SessionEngine> engine, const L10n& l10n);

  Gtk::Label& deviceName() { return name_; }
  Gtk::Label& deviceId() { return id_; }
  VxPrimaryButton& confirmButton() { return confirm_; }
  VxGhostButton& cancelButton() { return cancel_; }

 private:
  void refresh();

  std::shared_ptr<SessionEngine> engine_;
  const L10n& l10n_;
  VxDialogHandle handle_;
  Gtk::Label title_;
  Gtk::Label body_;
  Gtk::Box device_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label name_;
  Gtk::Label id_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxGhostButton cancel_;
  VxPrimaryButton confirm_;
  Subscription changes_;
};

}  // namespace vx
