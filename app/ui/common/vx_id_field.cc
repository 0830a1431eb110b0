// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_id_field.h"

#include <glibmm/main.h>

#include "app/ui/common/id_input.h"

namespace vx {

VxIdField::VxIdField(std::function<void()> submit, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), submit_(std::move(submit)) {
  auto style = entry_.get_style_context();
  style->add_class("vx-input");
  style->add_class("vx-id-field");
  entry_.set_placeholder_text(kHint);
  entry_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  entry_.set_hexpand(true);
  entry_.signal_changed().connect([this] { reformat(); });
  entry_.signal_activate().connect([this] {
    if (submit_) submit_();
  });
  pack_start(entry_, true, true);
  if (trailing) pack_end(*trailing, false, false);
  show_all();
}

void VxIdField::setText(const std::string& text) { entry_.set_text(text); }

void VxIdField::reformat() {
  if (formatting_) return;
  const auto edit = VxIdInputFormatter::format(entry_.get_text().raw());
  if (edit.text == entry_.get_text().raw()) {
    entry_.set_position(edit.caret);
    return;
  }
  formatting_ = true;
  entry_.set_text(edit.text);
  formatting_ = false;
  entry_.set_position(edit.caret);
}

}  // namespace vx
