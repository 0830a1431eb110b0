// SPDX-License-Identifier: GPL-3.0-or-later
// VxPrimaryButton: the filled brand-blue button for primary actions. While
// busy it shows an 18x18 white progress ring in place of icon and label and
// ignores presses; it is disabled without an action or while busy. Main
// thread only.
#pragma once

#include <gtkmm/spinner.h>

#include "app/ui/common/vx_button.h"

namespace vx {

class VxPrimaryButton : public VxButton {
 public:
  VxPrimaryButton(const std::string& label, Action action, std::optional<VxIconKind> icon = std::nullopt,
                  bool fillWidth = false, bool busy = false);

  void setBusy(bool busy);
  bool busy() const { return busy_; }

 protected:
  bool acceptsPress() const override { return hasAction() && !busy_; }

 private:
  Gtk::Spinner spinner_;
  bool busy_ = false;
};

}  // namespace vx
