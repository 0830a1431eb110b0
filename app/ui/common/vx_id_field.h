// SPDX-License-Identifier: GPL-3.0-or-later
// VxIdField: the identifier input. Shows its text in Sora 18 semibold with
// letter spacing 2, the hint "___ ___ ___", asks for a numeric keyboard, and
// runs the submit action on Enter. Every insertion and deletion (typing,
// pasting, Backspace, Delete, a selection replaced) is taken over before the
// entry applies it and goes through VxIdInputFormatter, so the text is always
// grouped and the caret stays after the digit just typed whatever the pace of
// typing. An optional trailing view sits at the right. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>

#include <functional>

namespace vx {

class VxIdField : public Gtk::Box {
 public:
  static constexpr const char* kHint = "___ ___ ___";

  explicit VxIdField(std::function<void()> submit, Gtk::Widget* trailing = nullptr);

  Gtk::Entry& entry() { return entry_; }
  std::string text() const { return entry_.get_text(); }
  // Replaces the text (formatted like an edit).
  void setText(const std::string& text);

 private:
  void onInsert(const Glib::ustring& typed, int* position);
  void onDelete(int start, int end);
  // Shows the formatter's answer in place of the entry's own edit.
  void apply(const std::string& text, const char* signal);

  Gtk::Entry entry_;
  std::function<void()> submit_;
  bool formatting_ = false;
};

}  // namespace vx
