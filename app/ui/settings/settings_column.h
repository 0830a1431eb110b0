// SPDX-License-Identifier: GPL-3.0-or-later
// SettingsColumn: the settings screen's column of cards: it takes the width
// it is given up to a maximum and stays centred beyond it, so that lines of
// text and switches stay close together on a wide window. Main thread only.
#pragma once

#include <gtkmm/box.h>

namespace vx {

class SettingsColumn : public Gtk::Box {
 public:
  static constexpr int kMaxWidth = 760;

  SettingsColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16) {}

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
};

}  // namespace vx
