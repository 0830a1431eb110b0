// SPDX-License-Identifier: GPL-3.0-or-later
// VxSwitchRow: a setting that is on or off: the title (13 medium) with an
// optional subtitle under it (body small) at the left and a switch at the
// right. Only the user's changes reach the callback; setting the value from
// the model is silent. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <functional>
#include <string>

namespace vx {

class VxSwitchRow : public Gtk::Box {
 public:
  using Changed = std::function<void(bool)>;

  VxSwitchRow(const std::string& title, Changed changed);

  void setTitle(const std::string& title);
  // An empty subtitle hides the line.
  void setSubtitle(const std::string& subtitle);
  // Shows the model's value without calling back.
  void setActive(bool on);
  bool active() const { return switch_.get_active(); }
  void setEnabled(bool enabled) { switch_.set_sensitive(enabled); }

  Gtk::Switch& control() { return switch_; }
  Gtk::Label& titleLabel() { return title_; }
  Gtk::Label& subtitleLabel() { return subtitle_; }

 private:
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Switch switch_;
  Changed changed_;
  bool silent_ = false;
};

}  // namespace vx
