// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_badge.h"

#include "app/theme/vx_typography.h"

namespace vx {

namespace {
std::string toneClass(VxBadgeTone tone) { return "vx-tone-" + std::string(VxColors::badgeToneName(tone)); }
}  // namespace

VxBadge::VxBadge(const std::string& text, VxBadgeTone tone) : Gtk::Label(text), tone_(tone) {
  get_style_context()->add_class("vx-badge");
  get_style_context()->add_class(toneClass(tone));
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_START);
  set_single_line_mode(true);
}

void VxBadge::setTone(VxBadgeTone tone) {
  // The old class name is computed from tone_, so it must be removed before tone_ is overwritten.
  get_style_context()->remove_class(toneClass(tone_));
  tone_ = tone;
  get_style_context()->add_class(toneClass(tone_));
}

}  // namespace vx
