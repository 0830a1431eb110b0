// SPDX-License-Identifier: GPL-3.0-or-later
// ConnectSheetPanel: the content of the connect sheet: the title (the
// contact's name, or "Control a device"), the grouped ID, and unless the
// trusted path applies the remote device's password (shown in clear, focused
// when the sheet opens, Enter connects) with the "Remember the password"
// switch; the choice to ask for the right to record the session (off);
// then a full-width "Connect" button that shows the busy flag.
// Connecting hands the field's text and the remember flag to `submit`; the
// sheet's flow decides what happens. A refusal the supporter can act on (a
// wrong password, a lock-out) is shown in place above the button. Main thread only; lives inside the
// sheet.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <functional>
#include <memory>
#include <string>

#include "app/ui/common/vx_primary_button.h"
#include "app/ui/common/vx_spaced_label.h"
#include "base/lifetime.h"

namespace vx {

class L10n;

class ConnectSheetPanel : public Gtk::Box {
 public:
  struct Model {
    std::string title;
    std::string groupedId;
    // The trusted path: no password, no remember switch.
    bool trusted = false;
    std::string initialPassword;
  };
  using Submit = std::function<void(const std::string& password, bool remember)>;

  ConnectSheetPanel(Model model, const L10n& l10n, Submit submit);

  void setSubmit(Submit submit) { submit_ = std::move(submit); }
  void setBusy(bool busy) { connect_.setBusy(busy); }
  bool busy() const { return connect_.busy(); }
  bool remember() const { return remember_ && remember_->get_active(); }
  bool askRecording() const { return askRecording_.get_active(); }
  Gtk::CheckButton& recordingChoice() { return askRecording_; }
  // Shows why the host refused; with `retype`, the password field is
  // emptied and focused for the next try. Typing hides the text again.
  void showRefusal(const std::string& text, bool retype);
  // Shows, in the same place and muted, that the host is deciding.
  void showWaiting(const std::string& text);
  // A weak token for callbacks that may outlive the panel.
  WeakToken token() const { return lifetime_.token(); }

  Gtk::Label& titleLabel() { return title_; }
  VxSpacedLabel& idLabel() { return id_; }
  // Null on the trusted path.
  Gtk::Entry* passwordEntry() { return password_.get(); }
  Gtk::Switch* rememberSwitch() { return remember_.get(); }
  // Hidden until a refusal.
  Gtk::Label& refusalLabel() { return refusal_; }
  VxPrimaryButton& connectButton() { return connect_; }

 protected:
  void on_map() override;

 private:
  void submit();
  void showNote(const std::string& text);

  Submit submit_;
  Gtk::Label title_;
  VxSpacedLabel id_;
  std::unique_ptr<Gtk::Label> passwordLabel_;
  std::unique_ptr<Gtk::Label> passwordHint_;
  std::unique_ptr<Gtk::Entry> password_;
  std::unique_ptr<Gtk::Box> rememberRow_;
  std::unique_ptr<Gtk::Box> rememberTexts_;
  std::unique_ptr<Gtk::Label> rememberLabel_;
  std::unique_ptr<Gtk::Label> rememberNote_;
  std::unique_ptr<Gtk::Switch> remember_;
  Gtk::CheckButton askRecording_;
  Gtk::Label refusal_;
  VxPrimaryButton connect_;
  Lifetime lifetime_;
};

}  // namespace vx
