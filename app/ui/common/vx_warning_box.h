// SPDX-License-Identifier: GPL-3.0-or-later
// VxWarningBox: the amber box (fill #FFF4E5, border #F7D9A8, radius 8, inset
// 10 by 9) with its text in #8A5A0A at 12. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace vx {

class VxWarningBox : public Gtk::Box {
 public:
  explicit VxWarningBox(const std::string& text);

  Gtk::Label& label() { return label_; }

 private:
  Gtk::Label label_;
};

}  // namespace vx
