// SPDX-License-Identifier: GPL-3.0-or-later
// VxCentered: centres its content with 24 units of free space around it (the
// message panels of the session screen). Main thread only.
#pragma once

#include <gtkmm/box.h>

namespace vx {

class VxCentered : public Gtk::Box {
 public:
  explicit VxCentered(Gtk::Widget& content);
};

}  // namespace vx
