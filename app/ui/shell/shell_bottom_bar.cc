// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_bottom_bar.h"

namespace vx {

// Builds a row of equal-width icon buttons and reports a click as an index through one callback. A
// click does not move the highlight itself: that changes when the owner calls update() with the
// new index. The selection is kept only as a style class on the buttons, which is also what
// isSelected() reads.
ShellBottomBar::ShellBottomBar(std::function<void(int)> onSelect)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), onSelect_(std::move(onSelect)) {
  set_name("vx-bottom-bar");
  get_style_context()->add_class("vx-nav-bar");
  set_size_request(-1, kHeight);
  set_homogeneous(true);
}

void ShellBottomBar::update(const std::vector<Destination>& destinations, int selected) {
  // Icons are chosen only in this rebuild; a list of the same length gets new labels and selection
  // but keeps its widgets.
  if (buttons_.size() != destinations.size()) {
    // The vectors own the widgets and the bar only holds them, so each button is taken out before
    // it is destroyed.
    for (auto& b : buttons_) remove(*b);
    buttons_.clear();
    pills_.clear();
    icons_.clear();
    for (std::size_t i = 0; i < destinations.size(); ++i) {
      auto button = std::make_unique<Gtk::Button>();
      button->get_style_context()->add_class("vx-nav-item");
      button->set_relief(Gtk::RELIEF_NONE);
      auto pill = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      pill->get_style_context()->add_class("vx-nav-pill");
      pill->set_size_request(64, 32);
      pill->set_halign(Gtk::ALIGN_CENTER);
      pill->set_valign(Gtk::ALIGN_CENTER);
      auto icon = std::make_unique<VxIcon>(destinations[i].icon, kIconSize);
      icon->set_halign(Gtk::ALIGN_CENTER);
      icon->set_valign(Gtk::ALIGN_CENTER);
      icon->set_hexpand(true);
      pill->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
      button->add(*pill);
      // The index is captured by value and stays right because a changed count recreates every
      // button.
      int index = static_cast<int>(i);
      button->signal_clicked().connect([this, index] {
        if (onSelect_) onSelect_(index);
      });
      pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
      button->show_all();
      buttons_.push_back(std::move(button));
      pills_.push_back(std::move(pill));
      icons_.push_back(std::move(icon));
    }
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    auto& b = *buttons_[i];
    b.set_tooltip_text(destinations[i].label);
    b.get_accessible()->set_name(destinations[i].label);
    // An index that matches no button, such as -1, leaves the whole bar unselected.
    if (static_cast<int>(i) == selected) {
      b.get_style_context()->add_class("vx-selected");
    } else {
      b.get_style_context()->remove_class("vx-selected");
    }
  }
}

bool ShellBottomBar::isSelected(std::size_t i) const {
  // at() throws std::out_of_range for an index past the last button.
  return buttons_.at(i)->get_style_context()->has_class("vx-selected");
}

}  // namespace vx
