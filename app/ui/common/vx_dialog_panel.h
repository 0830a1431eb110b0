// SPDX-License-Identifier: GPL-3.0-or-later
// VxDialogPanel: the body of a dialog shown with showVxDialog: a surface
// panel (radius 14, outline border) of a fixed content width with the title
// ("Sora" 16 semibold), the content ("Inter" 14) and a row of actions
// aligned to the right, 8 apart. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace vx {

class VxDialogPanel : public Gtk::Box {
 public:
  VxDialogPanel(const std::string& title, int contentWidth);

  // Content goes here, top to bottom.
  Gtk::Box& content() { return content_; }
  // Actions go here, left to right; addLeading puts one at the far left.
  void addAction(Gtk::Widget& action);
  void addLeading(Gtk::Widget& action);
  Gtk::Label& title() { return title_; }

 private:
  Gtk::Label title_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box leading_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box trailing_{Gtk::ORIENTATION_HORIZONTAL, 8};
};

}  // namespace vx
