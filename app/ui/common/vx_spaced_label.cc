// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_spaced_label.h"

#include <pangomm/attributes.h>
#include <pangomm/attrlist.h>

#include <cmath>

namespace vx {

// Draws one line of letter-spaced text through a Pango layout and requests that layout's size.
// layout() builds it anew from text, spacing and current style at each call, so measuring and
// drawing follow the same rules. Text and style changes both go through remeasure(), as either can
// alter the size.
VxSpacedLabel::VxSpacedLabel(const std::string& text, double letterSpacing) : text_(text), spacing_(letterSpacing) {
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_START);
  remeasure();
}

void VxSpacedLabel::setText(const std::string& text) {
  text_ = text;
  remeasure();
  // Needed even when the new text measures the same, as an unchanged size request brings no
  // repaint.
  queue_draw();
}

Glib::RefPtr<Pango::Layout> VxSpacedLabel::layout() {
  auto layout = create_pango_layout(text_);
  layout->set_font_description(get_style_context()->get_font(get_state_flags()));
  Pango::AttrList attrs;
  // Pango counts in 1/1024 of a unit: a spacing of 1.5 becomes 1536.
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(std::lround(spacing_ * PANGO_SCALE)));
  attrs.insert(spacing);
  layout->set_attributes(attrs);
  return layout;
}

void VxSpacedLabel::remeasure() {
  int w = 0;
  int h = 0;
  layout()->get_pixel_size(w, h);
  set_size_request(w, h);
}

void VxSpacedLabel::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  remeasure();
}

bool VxSpacedLabel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const auto colour = get_style_context()->get_color(get_state_flags());
  cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
  auto l = layout();
  int w = 0;
  int h = 0;
  l->get_pixel_size(w, h);
  cr->move_to(0, (get_allocated_height() - h) / 2.0);
  l->show_in_cairo_context(cr);
  return true;
}

}  // namespace vx
