// SPDX-License-Identifier: GPL-3.0-or-later
// VxIdBox: the device identifier in a tinted box (radius 8, inset 14 by 10;
// Sora 26 bold, letter spacing 2.08) with a copy text button at the right.
// The text is shown as given (the caller groups it); an empty one shows
// "--- --- ---". A press runs the copy action, then cross-fades (120 ms) the
// button to a green tick and the copied label; 1.2 s after each press the
// copy label returns (a second press does not extend the first wait). The
// waits die with the box. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <functional>
#include <list>
#include <string>

#include "app/ui/common/vx_icon.h"
#include "app/ui/common/vx_spaced_label.h"
#include "base/timer.h"

namespace vx {

class VxIdBox : public Gtk::Box {
 public:
  static constexpr std::chrono::milliseconds kCopiedFor{1200};
  static constexpr const char* kEmptyId = "--- --- ---";

  VxIdBox(const std::string& id, const std::string& copyLabel, const std::string& copiedLabel,
          std::function<void()> copy);

  void setId(const std::string& id);
  void setLabels(const std::string& copyLabel, const std::string& copiedLabel);
  std::string shownId() const { return idLabel_.text(); }
  bool showingCopied() const { return stack_.get_visible_child_name() == "copied"; }

  Gtk::Button& copyButton() { return button_; }
  VxSpacedLabel& idLabel() { return idLabel_; }
  // Runs a press as a click would.
  void press();

 private:
  VxSpacedLabel idLabel_{"", 2.08};
  Gtk::Button button_;
  Gtk::Stack stack_;
  Gtk::Label copyLabel_;
  Gtk::Box copiedBox_{Gtk::ORIENTATION_HORIZONTAL, 4};
  VxIcon tick_{VxIconKind::check, 14};
  Gtk::Label copiedLabel_;
  std::function<void()> copy_;
  std::list<Timer> waits_;
};

}  // namespace vx
