// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_side_item.h"

namespace vx {

// Builds one clickable row, then lets its owner change text, selection and online state in place.
// Whether the label is packed and whether a dot exists is settled here for the row's lifetime. A
// click only runs the callback; the highlight changes through setSelected().
ShellSideItem::ShellSideItem(VxIconKind icon, const std::string& label, bool compact, std::function<void()> onClick,
                             bool withDot)
    : icon_(icon, kIconSize), onClick_(std::move(onClick)), compact_(compact) {
  get_style_context()->add_class("vx-side-item");
  set_relief(Gtk::RELIEF_NONE);
  set_can_focus(true);
  label_.get_style_context()->add_class("vx-side-label");
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_single_line_mode(true);
  label_.set_xalign(0);
  // Asks for no width of its own: the row's fixed width decides.
  label_.set_max_width_chars(1);
  row_.pack_start(icon_, Gtk::PACK_SHRINK);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  // A compact row never packs the label, but setLabel() still stores the text in it, so
  // labelText() works in both forms.
  if (compact_) {
    row_.set_halign(Gtk::ALIGN_CENTER);
  } else {
    row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  }
  if (withDot) {
    dot_ = std::make_unique<VxOnlineDot>(true, kDotSize);
    dot_->set_valign(Gtk::ALIGN_CENTER);
    // Keeps the dot hidden through the show_all() below and later ones from a parent; it appears
    // only through setOnline(true).
    dot_->set_no_show_all(true);
    row_.pack_end(*dot_, Gtk::PACK_SHRINK);
  }
  add(row_);
  row_.show_all();
  setLabel(label);
  signal_clicked().connect([this] {
    if (onClick_) onClick_();
  });
}

void ShellSideItem::setLabel(const std::string& label) {
  if (label_.get_text() != label) label_.set_text(label);
  // Wide rows show their label and need no tooltip; the compact strip has
  // only icons.
  if (compact_) {
    set_tooltip_text(label);
  } else {
    set_has_tooltip(false);
  }
  // Set in both forms, because a compact row has no visible text for a screen reader to announce.
  get_accessible()->set_name(label);
}

void ShellSideItem::setSelected(bool selected) {
  selected_ = selected;
  if (selected) {
    get_style_context()->add_class("vx-selected");
  } else {
    get_style_context()->remove_class("vx-selected");
  }
}

void ShellSideItem::setOnline(bool online) {
  // Rows built without a dot ignore the online state.
  if (!dot_) return;
  if (online) {
    dot_->setOnline(true);
    dot_->show();
  } else {
    dot_->hide();
  }
}

}  // namespace vx
