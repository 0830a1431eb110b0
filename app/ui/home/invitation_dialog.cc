// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/home/invitation_dialog.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/desktop/deep_links.h"
#include "app/state/app_controller.h"
#include "app/ui/home/home_style.h"
#include "base/log.h"
#include "protocol/vx_ids.h"

#include <glibmm/miscutils.h>
#include <glibmm/spawn.h>

namespace vx {

namespace k = L10nKey;

// Shows one invitation as QR code and text and offers ways to pass it on. show() takes a snapshot
// with of(), builds the content inside a dialog and waits for it to close; the buttons copy or
// mail parts of that snapshot and then close the dialog through handle_. invitation_ is declared
// before qr_, so the code is drawn from the stored link and not from the moved-from parameter.
InvitationDialog::InvitationDialog(Invitation invitation, const L10n& l10n, Copy copy, Mail mail, VxDialogHandle handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      invitation_(std::move(invitation)),
      onCopy_(std::move(copy)),
      onMail_(std::move(mail)),
      handle_(std::move(handle)),
      qr_(invitation_.link),
      copy_(l10n[k::copy], [this] { copyAndClose(invitation_.text); }),
      share_(l10n[k::shareInvitation],
             [this] {
               choices_.set_visible(!choices_.get_visible());
               if (choices_.get_visible()) choices_.show_all();
             }),
      copyLink_(
          l10n[k::shareCopyLink], [this] { copyAndClose(invitation_.link); }, std::nullopt, true),
      copyWebLink_(
          l10n[k::shareCopyWebLink], [this] { copyAndClose(invitation_.webLink); }, std::nullopt, true),
      copyText_(l10n[k::shareCopyText], [this] { copyAndClose(invitation_.text); }, std::nullopt, true) {
  HomeStyle::install();
  set_name("vx-invitation-dialog");
  get_style_context()->add_class("vx-dialog");
  set_size_request(360, -1);
  title_.set_text(l10n[k::shareInvitation]);
  title_.get_style_context()->add_class("vx-dialog-title");
  title_.set_xalign(0);
  title_.set_margin_bottom(16);
  text_.set_text(invitation_.text);
  text_.get_style_context()->add_class("vx-invitation-text");
  text_.set_selectable(true);
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  text_.set_max_width_chars(40);
  text_.set_xalign(0);
  text_.set_margin_top(12);
  actions_.set_halign(Gtk::ALIGN_END);
  actions_.set_margin_top(20);
  actions_.pack_start(copy_, Gtk::PACK_SHRINK);
  actions_.pack_start(share_, Gtk::PACK_SHRINK);
  choices_.set_margin_top(12);
  choices_.pack_start(copyLink_, Gtk::PACK_SHRINK);
  choices_.pack_start(copyWebLink_, Gtk::PACK_SHRINK);
  choices_.pack_start(copyText_, Gtk::PACK_SHRINK);
  // Without a mail function the button is never created and mailButton() returns null.
  if (onMail_) {
    mail_ = std::make_unique<VxGhostButton>(
        l10n[k::shareByEmail],
        [this, subject = l10n[k::shareEmailSubject]] {
          if (!handle_.open()) return;
          // The dialog closes only if the mail program started; otherwise it stays open for
          // another choice.
          if (onMail_(subject, invitation_.text)) handle_.close(1);
        },
        std::nullopt, true);
    choices_.pack_start(*mail_, Gtk::PACK_SHRINK);
  }
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(qr_, Gtk::PACK_SHRINK);
  pack_start(text_, Gtk::PACK_SHRINK);
  pack_start(actions_, Gtk::PACK_SHRINK);
  pack_start(choices_, Gtk::PACK_SHRINK);
  show_all();
  // The order matters: show_all() above has already shown the buttons inside, so hiding the box
  // and later toggling it is enough to reveal them. The flag keeps a later show_all() on the
  // dialog from opening the choices.
  choices_.set_no_show_all(true);
  choices_.hide();
}

InvitationDialog::Invitation InvitationDialog::of(const AppController& controller, const L10n& l10n) {
  const std::string& id = controller.identity().vxId();
  const std::string& password = controller.incoming().sessionPassword();
  const std::string server = controller.linkServer();
  // The link comes first because the text contains it. It is moved into the result only after the
  // text has been built.
  std::string link = DeepLinks::build(id, password, server);
  std::string text = l10n.invitationText(link, VxIds::format(id), password);
  return {std::move(link), DeepLinks::buildWeb(id, password, DeepLinks::kWebDomain, server), std::move(text)};
}

// Builds the same link as of() without making the text or the web link.
std::string InvitationDialog::linkOf(const AppController& controller) {
  return DeepLinks::build(controller.identity().vxId(), controller.incoming().sessionPassword(),
                          controller.linkServer());
}

std::string InvitationDialog::textOf(const AppController& controller, const L10n& l10n) {
  return of(controller, l10n).text;
}

// True means that the program was started, not that a mail was written or sent: the call does not
// wait for it, and its output is discarded.
bool InvitationDialog::mailThroughXdgEmail(const std::string& subject, const std::string& body) {
  const std::string program = Glib::find_program_in_path("xdg-email");
  if (program.empty()) return false;
  // An argument vector, never a shell line: the text goes through as it is.
  std::vector<std::string> argv{program, "--utf8", "--subject", subject, "--body", body};
  try {
    Glib::spawn_async("", argv, Glib::SPAWN_STDOUT_TO_DEV_NULL | Glib::SPAWN_STDERR_TO_DEV_NULL);
    return true;
  } catch (const Glib::Error& e) {
    // A failed start, for example a file that cannot be executed, is logged and reported as false,
    // just like a missing program.
    log(LogLevel::kWarning, "mail program failed: " + std::string(e.what()));
    return false;
  }
}

void InvitationDialog::copyAndClose(const std::string& what) {
  // A click that arrives after the dialog has closed must neither copy nor close again.
  if (!handle_.open()) return;
  if (onCopy_) onCopy_(what);
  handle_.close(1);
}

// A coroutine that holds window and l10n by reference: the caller has to keep both alive until the
// dialog has closed. The controller is shared and needs no such care.
Task<void> InvitationDialog::show(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n) {
  Invitation invitation = of(*controller, l10n);
  Copy copy = [controller](const std::string& t) { spawn(controller->copyToClipboard(t), "copy failed: "); };
  Mail mail;
  // An empty mail function makes the constructor leave out the email button.
  if (!Glib::find_program_in_path("xdg-email").empty()) mail = &InvitationDialog::mailThroughXdgEmail;
  // Shared because the builder, which is moved into showVxDialog(), fills the subscription in,
  // while this coroutine cancels it afterwards.
  auto closer = std::make_shared<Subscription>();
  VxDialogBuilder build = [invitation, &l10n, copy, mail, controller, closer](const VxDialogHandle& handle) {
    // A session that starts makes the invitation void (its password is
    // renewed) and the compact host window must not be covered.
    *closer = controller->observe([controller, handle] {
      // The controller can notify again after the dialog has closed, so open() is checked first.
      if (!controller->sessions().liveHostSessions().empty() && handle.open()) handle.close(kVxDialogDismissed);
    });
    return std::make_unique<InvitationDialog>(invitation, l10n, copy, mail, handle);
  };
  co_await showVxDialog(window, std::move(build));
  // The observer holds both the controller and the dialog handle, so it is ended as soon as the
  // dialog is gone.
  closer->cancel();
}

}  // namespace vx
