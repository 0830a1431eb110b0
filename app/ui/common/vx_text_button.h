// SPDX-License-Identifier: GPL-3.0-or-later
// VxTextButton: a flat text button (13 medium, radius 8) in brand blue, or in
// the danger red or the dot grey of its tone; disabled without an action.
// Main thread only.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace vx {

class VxTextButton : public Gtk::Button {
 public:
  enum class Tone { brand, danger, muted };
  using Action = std::function<void()>;

  VxTextButton(const std::string& label, Action action, Tone tone = Tone::brand);

  void setAction(Action action);
  void setTone(Tone tone);
  Tone tone() const { return tone_; }
  bool hasAction() const { return static_cast<bool>(action_); }

 private:
  Action action_;
  Tone tone_ = Tone::brand;
};

}  // namespace vx
