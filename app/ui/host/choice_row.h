// SPDX-License-Identifier: GPL-3.0-or-later
// ChoiceRow: a check box followed by its text; a click on the row or on the
// box flips the choice once and reports the new value. The box is named by
// its text for assistive technology. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace vx {

class ChoiceRow : public Gtk::EventBox {
 public:
  ChoiceRow(const std::string& text, bool checked, std::function<void(bool)> changed);

  bool checked() const { return box_.get_active(); }
  // Flips the choice as a click would.
  void flip() { box_.set_active(!box_.get_active()); }
  Gtk::Label& label() { return label_; }
  Gtk::CheckButton& box() { return box_; }

 protected:
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::CheckButton box_;
  Gtk::Label label_;
  std::function<void(bool)> changed_;
};

}  // namespace vx
