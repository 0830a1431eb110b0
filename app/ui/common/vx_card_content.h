// SPDX-License-Identifier: GPL-3.0-or-later
// VxCardContent: the content box of a card class that derives from VxCard
// and owns its content. Members are built after base classes, so the box
// lives in this base, listed before VxCard (base-from-member):
//   class DeviceCard : private VxCardContent, public VxCard { ... };
//   DeviceCard(...) : VxCardContent(12), VxCard(content_, options) {}
// Main thread only.
#pragma once

#include <gtkmm/box.h>

namespace vx {

struct VxCardContent {
  explicit VxCardContent(int spacing) : content_(Gtk::ORIENTATION_VERTICAL, spacing) {}
  Gtk::Box content_;
};

}  // namespace vx
