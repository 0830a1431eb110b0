// SPDX-License-Identifier: GPL-3.0-or-later
// VxIdField: the identifier input. Shows its text in Sora 18 semibold with
// letter spacing 2, the hint "___ ___ ___", asks for a numeric keyboard, and
// runs the submit action on Enter. Every edit passes through
// VxIdInputFormatter (digits only, at most nine, grouped by threes, caret at
// the end). An optional trailing view sits at the right. Main thread only.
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
  void reformat();

  Gtk::Entry entry_;
  std::function<void()> submit_;
  bool formatting_ = false;
};

}  // namespace vx
