// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/common/vx_id_field.h"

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
  // Before the entry's own handlers: reformatting after them (on "changed")
  // let the entry put the caret back where its own insertion ended, behind
  // each group space the formatter had just added.
  entry_.signal_insert_text().connect([this](const Glib::ustring& typed, int* position) { onInsert(typed, position); },
                                      false);
  entry_.signal_delete_text().connect([this](int start, int end) { onDelete(start, end); }, false);
  entry_.signal_activate().connect([this] {
    if (submit_) submit_();
  });
  pack_start(entry_, true, true);
  if (trailing) pack_end(*trailing, false, false);
  show_all();
}

void VxIdField::setText(const std::string& text) { entry_.set_text(text); }

void VxIdField::onInsert(const Glib::ustring& typed, int* position) {
  if (formatting_) return;
  const auto edit = VxIdInputFormatter::insert(entry_.get_text().raw(), *position, typed.raw());
  apply(edit.text, "insert-text");
  // The entry moves its caret to this position once the signal returns.
  *position = edit.caret;
  entry_.set_position(edit.caret);
}

void VxIdField::onDelete(int start, int end) {
  if (formatting_) return;
  const std::string shown = entry_.get_text().raw();
  if (end < 0) end = static_cast<int>(shown.size());
  const auto edit = VxIdInputFormatter::erase(shown, start, end, entry_.get_position());
  apply(edit.text, "delete-text");
  entry_.set_position(edit.caret);
}

void VxIdField::apply(const std::string& text, const char* signal) {
  g_signal_stop_emission_by_name(entry_.gobj(), signal);
  if (text == entry_.get_text().raw()) return;
  formatting_ = true;
  entry_.set_text(text);
  formatting_ = false;
}

}  // namespace vx
