// SPDX-License-Identifier: GPL-3.0-or-later
// VxCard: a surface panel (radius 12, outline border) around content, with an
// optional header row: the title (title medium) with the subtitle under it
// (body small, 2 below) and an action at the right (a VxGhostButton); 12
// units separate the header from the content. With the expand flag the
// content fills the remaining height. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "app/ui/common/vx_ghost_button.h"

namespace vx {

class VxCard : public Gtk::Box {
 public:
  struct Options {
    int insetX = 16;
    int insetY = 16;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    // Label and action of the header's ghost button.
    std::optional<std::pair<std::string, VxButton::Action>> action;
    bool expand = false;
  };

  VxCard(Gtk::Widget& content, Options options);

  Gtk::Label* titleLabel() { return title_.get(); }
  Gtk::Label* subtitleLabel() { return subtitle_.get(); }
  VxGhostButton* actionButton() { return action_.get(); }
  void setTitle(const std::string& title);
  void setSubtitle(const std::string& subtitle);

 private:
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box titles_{Gtk::ORIENTATION_VERTICAL, 2};
  std::unique_ptr<Gtk::Label> title_;
  std::unique_ptr<Gtk::Label> subtitle_;
  std::unique_ptr<VxGhostButton> action_;
};

}  // namespace vx
