// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_warning_box.h"

namespace vx {

// Shows a wrapping, left-aligned text in a box whose look hangs on the style class vx-warning-box.
VxWarningBox::VxWarningBox(const std::string& text) : label_(text) {
  get_style_context()->add_class("vx-warning-box");
  label_.set_line_wrap(true);
  label_.set_xalign(0);
  pack_start(label_, true, true);
  show_all();
}

}  // namespace vx
