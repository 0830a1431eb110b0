// SPDX-License-Identifier: GPL-3.0-or-later
// InvitationDialog: the content of the "Share invitation" dialog: a QR code
// of this device's invitation link, which carries the session password so
// that one scan connects; 12 units below it the invitation text (link,
// grouped ID and session password) as selectable text; and two actions:
// "Copy" puts the text on the clipboard and closes, "Share invitation"
// shows the ways to share it: copy the link, copy the web link, copy the
// text, and send it by email (through xdg-email, offered only where it is
// installed). The session password is one-time: it is what the helped
// person chooses to hand over, exactly as the text already does.
// show() opens it over a window and completes when it closes; it closes by
// itself once a session with this device starts, so that it never covers
// the compact host window. Main thread only; the content lives inside the
// dialog.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "app/ui/home/qr_code_view.h"
#include "base/task.h"

namespace vx {

class AppController;
class L10n;

class InvitationDialog : public Gtk::Box {
 public:
  using Copy = std::function<void(const std::string& text)>;
  // Opens the mail program with a subject and body; false when none is there.
  using Mail = std::function<bool(const std::string& subject, const std::string& body)>;

  struct Invitation {
    std::string link;     // vexel://ID?pw=...
    std::string webLink;  // https://<web domain>/ID?pw=...
    std::string text;
  };

  InvitationDialog(Invitation invitation, const L10n& l10n, Copy copy, Mail mail, VxDialogHandle handle);

  // The links and the text for this device as the controller knows it now.
  static Invitation of(const AppController& controller, const L10n& l10n);
  static std::string linkOf(const AppController& controller);
  static std::string textOf(const AppController& controller, const L10n& l10n);
  static Task<void> show(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n);

  QrCodeView& qrCode() { return qr_; }
  Gtk::Label& textLabel() { return text_; }
  VxGhostButton& copyButton() { return copy_; }
  VxPrimaryButton& shareButton() { return share_; }
  // The share choices, shown by "Share invitation".
  Gtk::Box& shareChoices() { return choices_; }
  VxGhostButton& copyLinkButton() { return copyLink_; }
  VxGhostButton& copyWebLinkButton() { return copyWebLink_; }
  VxGhostButton& copyTextButton() { return copyText_; }
  // None where no mail program is installed.
  VxGhostButton* mailButton() { return mail_.get(); }

  // Opens the user's mail program through xdg-email; false when it is not
  // installed or does not start.
  static bool mailThroughXdgEmail(const std::string& subject, const std::string& body);

 private:
  void copyAndClose(const std::string& what);

  Invitation invitation_;
  Copy onCopy_;
  Mail onMail_;
  VxDialogHandle handle_;
  Gtk::Label title_;
  QrCodeView qr_;
  Gtk::Label text_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxGhostButton copy_;
  VxPrimaryButton share_;
  Gtk::Box choices_{Gtk::ORIENTATION_VERTICAL, 6};
  VxGhostButton copyLink_;
  VxGhostButton copyWebLink_;
  VxGhostButton copyText_;
  std::unique_ptr<VxGhostButton> mail_;
};

}  // namespace vx
