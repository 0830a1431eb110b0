// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_key_value.h"

#include <gtkmm/label.h>

namespace vx {

VxKeyValue::VxKeyValue(const std::vector<std::pair<std::string, Gtk::Widget*>>& rows) {
  get_style_context()->add_class("vx-key-value");
  set_row_spacing(6);
  set_column_spacing(14);
  for (const auto& [label, value] : rows) {
    // A managed label is owned by the grid once attached and is destroyed with it.
    auto key = Gtk::manage(new Gtk::Label(label));
    key->get_style_context()->add_class("vx-kv-label");
    key->set_xalign(0);
    key->set_yalign(0);
    key->set_valign(Gtk::ALIGN_START);
    key->set_hexpand(true);
    attach(*key, 0, rows_);
    // A null value leaves the second cell empty, but the row still counts.
    if (value) {
      value->set_valign(Gtk::ALIGN_START);
      attach(*value, 1, rows_);
    }
    ++rows_;
  }
  show_all();
}

Gtk::Label* VxKeyValue::textValue(const std::string& text) {
  // The caller must add the returned label to a container, which then takes ownership.
  auto label = Gtk::manage(new Gtk::Label(text));
  label->get_style_context()->add_class("vx-kv-value");
  label->set_xalign(0);
  label->set_line_wrap(true);
  return label;
}

}  // namespace vx
