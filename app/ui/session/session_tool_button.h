// SPDX-License-Identifier: GPL-3.0-or-later
// SessionToolButton: one command of the session toolbar: a 14-unit icon,
// 5 units, an 11-unit label and, when the count is positive, a red pill
// with it. An active tool has the raised fill with a brand-blue icon and a
// semibold label; an inactive one shows both in the text colour at 80 %.
// Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "app/ui/common/vx_icon.h"
#include "app/ui/session/session_tools.h"

namespace vx {

class SessionToolButton : public Gtk::Button {
 public:
  SessionToolButton(const SessionTool& tool, std::function<void()> action);

  SessionCommand command() const { return command_; }
  std::string labelText() const { return label_.get_text(); }
  void setLabel(const std::string& label) {
    label_.set_text(label);
    set_tooltip_text(label);
  }
  bool active() const { return active_; }
  std::int64_t badge() const { return badge_; }

 private:
  SessionCommand command_;
  bool active_;
  std::int64_t badge_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 5};
  VxIcon icon_;
  Gtk::Label label_;
  std::unique_ptr<Gtk::Label> pill_;
};

}  // namespace vx
