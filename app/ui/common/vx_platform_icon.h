// SPDX-License-Identifier: GPL-3.0-or-later
// VxPlatformIcon: a 14-unit textMuted icon for a platform name, with the name
// as tooltip; nothing (zero size, hidden) when the name is not recognised.
// platformIconData maps a name, case-insensitively: "macos"/"ios" an apple,
// "android" an android, "windows" a desktop monitor, "linux" a computer,
// "web" a globe. Main thread only.
#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "app/ui/common/vx_icon.h"

namespace vx {

std::optional<VxIconKind> platformIconData(std::string_view name);

class VxPlatformIcon : public Gtk::Box {
 public:
  explicit VxPlatformIcon(const std::string& platform);

  // The icon shown, or nullptr when the name is not recognised.
  VxIcon* icon() { return icon_.get(); }

 private:
  std::unique_ptr<VxIcon> icon_;
};

}  // namespace vx
