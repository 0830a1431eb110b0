// SPDX-License-Identifier: GPL-3.0-or-later
// The session screen's message panels: SessionConnectingView (a progress
// ring, "Waiting for acceptance…" or "Connecting", and Cancel) and
// SessionFinalView (an error or check icon, the reason in words, the
// "Session with" line when the session was connected, and Close). Each is
// centred with 24 units of free space around it. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui/common/vx_centered.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_icon.h"
#include "app/ui/common/vx_primary_button.h"

namespace vx {

// The column both panels centre: made before VxCentered takes it.
struct SessionMessageColumn {
  explicit SessionMessageColumn(int spacing) : column_(Gtk::ORIENTATION_VERTICAL, spacing) {}
  Gtk::Box column_;
};

class SessionConnectingView : private SessionMessageColumn, public VxCentered {
 public:
  SessionConnectingView(const std::string& cancelLabel, std::function<void()> onCancel);
  void setText(const std::string& text);
  const Gtk::Label& text() const { return text_; }
  VxGhostButton& cancelButton() { return cancel_; }

 private:
  Gtk::Spinner ring_;
  Gtk::Label text_;
  VxGhostButton cancel_;
};

class SessionFinalView : private SessionMessageColumn, public VxCentered {
 public:
  SessionFinalView(bool failed, const std::string& reason, std::optional<std::string> sessionWith,
                   const std::string& closeLabel, std::function<void()> onClose);
  const Gtk::Label& reason() const { return reason_; }
  // Null when the session never connected.
  const Gtk::Label* sessionWith() const { return sessionWith_ ? &*sessionWith_ : nullptr; }
  VxPrimaryButton& closeButton() { return close_; }
  bool failed() const { return failed_; }

 private:
  bool failed_;
  VxIcon icon_;
  Gtk::Label reason_;
  std::optional<Gtk::Label> sessionWith_;
  VxPrimaryButton close_;
};

}  // namespace vx
