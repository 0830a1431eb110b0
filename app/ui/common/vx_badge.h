// SPDX-License-Identifier: GPL-3.0-or-later
// VxBadge: a pill (radius 20) with a tone's fill and text colour, text 11
// semibold, inset 9 by 2. The tone is a CSS class ("vx-tone-warn"). Main
// thread only.
#pragma once

#include <gtkmm/label.h>

#include "app/theme/vx_colors.h"

namespace vx {

class VxBadge : public Gtk::Label {
 public:
  VxBadge(const std::string& text, VxBadgeTone tone);

  VxBadgeTone tone() const { return tone_; }
  void setTone(VxBadgeTone tone);

 private:
  VxBadgeTone tone_;
};

}  // namespace vx
