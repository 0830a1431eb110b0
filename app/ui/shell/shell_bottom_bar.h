// SPDX-License-Identifier: GPL-3.0-or-later
// ShellBottomBar: the narrow layout's navigation, 64 high: one destination
// per page, icon only (22), with the label as tooltip and as the name
// screen readers announce; the selected one is brand blue on a selection
// pill. Choosing a destination selects its page. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/common/vx_icon.h"

namespace vx {

class ShellBottomBar : public Gtk::Box {
 public:
  static constexpr int kHeight = 64;
  static constexpr int kIconSize = 22;

  struct Destination {
    VxIconKind icon;
    std::string label;
  };

  explicit ShellBottomBar(std::function<void(int)> onSelect);

  void update(const std::vector<Destination>& destinations, int selected);

  std::size_t size() const { return buttons_.size(); }
  Gtk::Button& destination(std::size_t i) { return *buttons_.at(i); }
  bool isSelected(std::size_t i) const;

 private:
  std::function<void(int)> onSelect_;
  std::vector<std::unique_ptr<Gtk::Button>> buttons_;
  std::vector<std::unique_ptr<Gtk::Box>> pills_;
  std::vector<std::unique_ptr<VxIcon>> icons_;
};

}  // namespace vx
