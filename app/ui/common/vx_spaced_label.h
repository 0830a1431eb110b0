// SPDX-License-Identifier: GPL-3.0-or-later
// VxSpacedLabel: one line of text with positive letter spacing, sized to its
// text. GTK 3 labels measure a letter-spaced text twice as tall as it is, so
// the identifier box draws its identifier with this instead. Font and colour
// come from the widget's CSS (class and context), like a label's. Main
// thread only.
#pragma once

#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include <string>

namespace vx {

class VxSpacedLabel : public Gtk::DrawingArea {
 public:
  VxSpacedLabel(const std::string& text, double letterSpacing);

  void setText(const std::string& text);
  const std::string& text() const { return text_; }
  // The layout as drawn now.
  Glib::RefPtr<Pango::Layout> layout();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_style_updated() override;

 private:
  void remeasure();

  std::string text_;
  double spacing_;
};

}  // namespace vx
