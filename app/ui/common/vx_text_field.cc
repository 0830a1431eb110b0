// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_text_field.h"

#include <atkmm/object.h>

namespace vx {

// Stacks a label over an entry and applies the options once, at construction. The label's text is
// also given to the entry as its accessible name, and setLabel() updates both.
VxTextField::VxTextField(const std::string& label, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), label_(label) {
  get_style_context()->add_class("vx-text-field");
  label_.get_style_context()->add_class("vx-input-label");
  label_.set_xalign(0);
  entry_.get_style_context()->add_class("vx-input");
  entry_.set_visibility(!options.hidden);
  // Hidden wins over the given purpose: such a field is announced to input methods as a password.
  entry_.set_input_purpose(options.hidden ? Gtk::INPUT_PURPOSE_PASSWORD : options.purpose);
  if (!options.hint.empty()) entry_.set_placeholder_text(options.hint);
  if (options.maxLength > 0) entry_.set_max_length(options.maxLength);
  entry_.get_accessible()->set_name(label);
  pack_start(label_, false, false);
  pack_start(entry_, false, false);
  show_all();
}

void VxTextField::setLabel(const std::string& label) {
  label_.set_text(label);
  entry_.get_accessible()->set_name(label);
}

}  // namespace vx
