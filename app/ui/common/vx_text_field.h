// SPDX-License-Identifier: GPL-3.0-or-later
// VxTextField: a labelled text input: the label (13, textMuted) above a
// filled entry (radius 8, outline border, brand-blue border when focused,
// inset 12). Hidden fields show bullets; the purpose tells input methods
// what is typed (e-mail, digits, a password). Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <string>

namespace vx {

class VxTextField : public Gtk::Box {
 public:
  struct Options {
    bool hidden = false;
    Gtk::InputPurpose purpose = Gtk::INPUT_PURPOSE_FREE_FORM;
    std::string hint;
    int maxLength = 0;  // 0: no limit
  };

  explicit VxTextField(const std::string& label) : VxTextField(label, Options{}) {}
  VxTextField(const std::string& label, Options options);

  Gtk::Entry& entry() { return entry_; }
  Gtk::Label& label() { return label_; }
  std::string text() const { return entry_.get_text(); }
  void setText(const std::string& text) { entry_.set_text(text); }
  void setLabel(const std::string& label);
  void setHint(const std::string& hint) { entry_.set_placeholder_text(hint); }

 private:
  Gtk::Label label_;
  Gtk::Entry entry_;
};

}  // namespace vx
