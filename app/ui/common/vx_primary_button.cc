// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_primary_button.h"

namespace vx {

// Packs a spinner into the base button's inner box and swaps it with icon and label as the busy
// state changes. The constructor ends in setBusy(), so the first state takes the same path as
// later ones.
VxPrimaryButton::VxPrimaryButton(const std::string& label, Action action, std::optional<VxIconKind> icon,
                                 bool fillWidth, bool busy)
    : VxButton("vx-primary", label, std::move(action), icon, fillWidth) {
  spinner_.set_size_request(18, 18);
  spinner_.get_style_context()->add_class("vx-busy-ring");
  inner().pack_start(spinner_, false, false);
  setBusy(busy);
}

void VxPrimaryButton::setBusy(bool busy) {
  busy_ = busy;
  // Visibility is this button's business: show_all() of a parent keeps it.
  if (icon()) icon()->set_no_show_all(true);
  labelWidget().set_no_show_all(true);
  spinner_.set_no_show_all(true);
  if (icon()) icon()->set_visible(!busy);
  labelWidget().set_visible(!busy);
  spinner_.set_visible(busy);
  if (busy) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
  // busy_ already holds the new value here, so acceptsPress() answers for the new state.
  refreshSensitivity();
}

}  // namespace vx
