// SPDX-License-Identifier: GPL-3.0-or-later
// VxButton: the shared body of the filled and outlined buttons: a
// Gtk::Button with the "vx-button" class and a variant class, an optional
// 16-unit icon, 6 units, then a one-line label, centred, all wrapped in
// VxPressable. A button without an action is insensitive. The named buttons
// (VxPrimaryButton, VxGhostButton, VxDangerButton, VxAcceptButton) configure
// it. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ui/common/vx_icon.h"
#include "app/ui/common/vx_pressable.h"

namespace vx {

class VxButton : public VxPressable {
 public:
  using Action = std::function<void()>;

  VxButton(const std::string& variantClass, const std::string& label, Action action,
           std::optional<VxIconKind> icon = std::nullopt, bool fillWidth = false);

  void setLabel(const std::string& label);
  std::string label() const { return label_.get_text(); }
  // Replaces the action; an empty one disables the button.
  void setAction(Action action);
  bool hasAction() const { return static_cast<bool>(action_); }

  Gtk::Button& button() { return button_; }
  Gtk::Label& labelWidget() { return label_; }
  VxIcon* icon() { return icon_.get(); }

 protected:
  // True when a press may run the action; subclasses add conditions.
  virtual bool acceptsPress() const { return hasAction(); }
  void refreshSensitivity();
  Gtk::Box& inner() { return inner_; }

 private:
  Gtk::Button button_;
  Gtk::Box inner_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label label_;
  std::unique_ptr<VxIcon> icon_;
  Action action_;
};

}  // namespace vx
