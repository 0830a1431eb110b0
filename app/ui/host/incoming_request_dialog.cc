// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/incoming_request_dialog.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/home/home_style.h"
#include "base/log.h"
#include "protocol/vx_ids.h"

namespace vx {

namespace k = L10nKey;

namespace {

// Puts one incoming request before the user and turns the answer into a call on the controller.
// The constructor lays out either an observer notice or the choice rows, whose callbacks write the
// chosen flags. accept() turns those flags into rights, closes the dialog and then spawns the
// acceptance, while refuse() spawns the refusal and lets that task close the dialog when it ends.
// A one-second timer drives tick(), which checks the request against the controller's pending
// list. answered_ and closed_ keep a second answer or a second close from going through.
bool asks(const IncomingRequest& request, SessionRight right) {
  const auto& rights = request.message.rights;
  return std::find(rights.begin(), rights.end(), right) != rights.end();
}

// Runs after the dialog is gone (closing removes it), so it carries
// everything by value.
Task<void> acceptInBackground(std::shared_ptr<AppController> controller, IncomingMessage message,
                              std::vector<SessionRight> rights) {
  // A failure is only logged, because the dialog has already closed by the time this runs.
  try {
    co_await controller->incoming().acceptIncoming(std::move(message), std::move(rights));
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("accept failed: ") + e.what());
  }
}

// Takes the controller, the request and the close function by value, since the coroutine can
// outlive the call that spawned it. The catch falls through to close(), so a refusal that throws a
// standard exception still closes the dialog.
Task<void> refuseThenClose(std::shared_ptr<AppController> controller, IncomingRequest request,
                           std::function<void()> close) {
  try {
    co_await controller->incoming().refuseIncoming(std::move(request));
  } catch (const std::exception& e) {
    log(LogLevel::kWarning, std::string("refuse failed: ") + e.what());
  }
  close();
}

}  // namespace

// The initialisers read controller_ and request_, not the moved-from parameters, which works
// because both are declared before the members that depend on them. hasController_ is sampled once
// here, so the layout stays as built even if control of the device changes while the dialog is
// open.
IncomingRequestDialog::IncomingRequestDialog(std::shared_ptr<AppController> controller, IncomingRequest request,
                                             const L10n& l10n, VxDialogHandle handle, int maxHeight)
    : controller_(std::move(controller)),
      request_(std::move(request)),
      l10n_(l10n),
      handle_(std::move(handle)),
      hasController_(controller_->incoming().hasController()),
      controlChosen_(asks(request_, SessionRight::control)),
      filesChosen_(asks(request_, SessionRight::files)),
      avatar_(request_.message.from.initials.empty() ? "?" : request_.message.from.initials, 36),
      platform_(request_.message.from.platform),
      badge_(l10n[request_.knownContact ? k::badgeKnown : k::badgeUnknown],
             request_.knownContact ? VxBadgeTone::ok : VxBadgeTone::warn),
      warning_(l10n[k::incomingWarning]),
      refuse_(
          l10n[k::refuse], [this] { refuse(); }, std::nullopt, /*fillWidth=*/true),
      accept_(l10n[k::accept], [this] { accept(); }) {
  HomeStyle::install();
  set_name("vx-incoming-request");
  // The width is fixed, so only vertical scrolling is possible. The requested height follows the
  // content up to maxHeight; a maxHeight of zero or less sets no cap here.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_propagate_natural_height(true);
  if (maxHeight > 0) set_max_content_height(maxHeight);
  set_size_request(kWidth, -1);
  body_.get_style_context()->add_class("vx-dialog");

  title_.set_text(l10n[k::incomingTitle]);
  title_.get_style_context()->add_class("vx-dialog-title");
  title_.set_xalign(0);
  subtitle_.set_text(l10n[k::incomingSubtitle]);
  subtitle_.get_style_context()->add_class("vx-body-small");
  subtitle_.set_xalign(0);
  subtitle_.set_line_wrap(true);
  subtitle_.set_margin_top(4);

  name_.set_text(displayName(request_));
  name_.get_style_context()->add_class("vx-request-name");
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_xalign(0);
  nameLine_.pack_start(name_, Gtk::PACK_SHRINK);
  nameLine_.pack_start(platform_, Gtk::PACK_SHRINK);
  std::string idLine = l10n[k::idPrefix] + VxIds::format(request_.message.from.vxId);
  if (request_.knownContact) idLine += ", " + l10n[k::incomingInAddressBook];
  id_.set_text(idLine);
  id_.get_style_context()->add_class("vx-body-small");
  id_.set_xalign(0);
  id_.set_ellipsize(Pango::ELLIPSIZE_END);
  who_.set_valign(Gtk::ALIGN_CENTER);
  who_.pack_start(nameLine_, Gtk::PACK_SHRINK);
  who_.pack_start(id_, Gtk::PACK_SHRINK);
  requester_.set_margin_top(18);
  requester_.pack_start(avatar_, Gtk::PACK_SHRINK);
  requester_.pack_start(who_, Gtk::PACK_EXPAND_WIDGET);
  requester_.pack_end(badge_, Gtk::PACK_SHRINK);
  warning_.set_margin_top(16);

  body_.pack_start(title_, Gtk::PACK_SHRINK);
  body_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  body_.pack_start(requester_, Gtk::PACK_SHRINK);
  body_.pack_start(warning_, Gtk::PACK_SHRINK);

  // Just one branch builds its widgets. The pointers of the other stay null, and their accessors
  // return null with them.
  if (hasController_) {
    noticeRow_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    noticeRow_->set_margin_top(14);
    eye_ = std::make_unique<VxIcon>(VxIconKind::eye, 20);
    eye_->set_valign(Gtk::ALIGN_START);
    notice_ = std::make_unique<Gtk::Label>(l10n.observerNotice(displayName(request_)));
    notice_->get_style_context()->add_class("vx-observer-notice");
    notice_->set_xalign(0);
    notice_->set_line_wrap(true);
    noticeRow_->pack_start(*eye_, Gtk::PACK_SHRINK);
    noticeRow_->pack_start(*notice_, Gtk::PACK_EXPAND_WIDGET);
    body_.pack_start(*noticeRow_, Gtk::PACK_SHRINK);
  } else {
    control_ =
        std::make_unique<ChoiceRow>(l10n[k::allowControl], controlChosen_, [this](bool on) { controlChosen_ = on; });
    control_->set_margin_top(10);
    files_ = std::make_unique<ChoiceRow>(l10n[k::allowFiles], filesChosen_, [this](bool on) { filesChosen_ = on; });
    body_.pack_start(*control_, Gtk::PACK_SHRINK);
    body_.pack_start(*files_, Gtk::PACK_SHRINK);
    // Without this row nothing sets recordChosen_, so it stays false and recording cannot be
    // granted to a visitor who did not ask for it.
    if (asks(request_, SessionRight::record)) {
      record_ = std::make_unique<ChoiceRow>(l10n[k::allowRecording], false, [this](bool on) { recordChosen_ = on; });
      body_.pack_start(*record_, Gtk::PACK_SHRINK);
    }
  }

  buttons_.set_homogeneous(true);
  buttons_.set_margin_top(18);
  buttons_.pack_start(refuse_, Gtk::PACK_EXPAND_WIDGET);
  buttons_.pack_start(accept_, Gtk::PACK_EXPAND_WIDGET);
  body_.pack_start(buttons_, Gtk::PACK_SHRINK);
  countdown_.get_style_context()->add_class("vx-request-countdown");
  countdown_.set_halign(Gtk::ALIGN_CENTER);
  countdown_.set_margin_top(12);
  countdown_.set_text(l10n.requestExpiresIn(request_.secondsLeft()));
  body_.pack_start(countdown_, Gtk::PACK_SHRINK);

  add(body_);
  add_events(Gdk::KEY_PRESS_MASK);
  show_all();
  fitScrolledHeight(*this, kWidth, maxHeight);
  tick_ = Timer::periodic(std::chrono::seconds(1), [this] { tick(); });
}

// The timer callback holds a bare this, so it must not fire once the members are being destroyed.
IncomingRequestDialog::~IncomingRequestDialog() { tick_.cancel(); }

// The flags decide control, files and recording without a look at asked, which is consulted for
// audio alone. For example, control ticked, files and record not, and asked holding control and
// audio gives control, clipboard, audio.
std::vector<SessionRight> IncomingRequestDialog::grantedRights(bool control, bool files, bool record,
                                                               const std::vector<SessionRight>& asked) {
  std::vector<SessionRight> rights;
  if (control) rights.push_back(SessionRight::control);
  if (files) rights.push_back(SessionRight::files);
  rights.push_back(SessionRight::clipboard);
  if (std::find(asked.begin(), asked.end(), SessionRight::audio) != asked.end()) rights.push_back(SessionRight::audio);
  if (record) rights.push_back(SessionRight::record);
  return rights;
}

std::string IncomingRequestDialog::displayName(const IncomingRequest& request) {
  const auto& from = request.message.from;
  return from.name.empty() ? VxIds::format(from.vxId) : from.name;
}

void IncomingRequestDialog::on_map() {
  Gtk::ScrolledWindow::on_map();
  // The safe choice has the keyboard: Escape, Enter and Space all refuse.
  refuse_.button().grab_focus();
}

// Escape is consumed here, so it takes the same path as the Refuse button and goes no further;
// other keys keep the scrolled window's handling.
bool IncomingRequestDialog::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Escape) {
    refuse();
    return true;
  }
  return Gtk::ScrolledWindow::on_key_press_event(event);
}

void IncomingRequestDialog::accept() {
  if (closed_ || answered_) return;
  answered_ = true;
  tick_.cancel();
  // Hidden choices count with their first values; the controller reduces a
  // second visitor's rights to watching.
  auto rights = grantedRights(controlChosen_, filesChosen_, recordChosen_, request_.message.rights);
  // Copied to locals before close(), because closing may destroy the dialog and its members with
  // it.
  auto controller = controller_;
  auto message = request_.message;
  close(kAccepted);
  spawn(acceptInBackground(std::move(controller), std::move(message), std::move(rights)));
}

// The dialog stays open while the refusal is being sent. Meanwhile answered_ blocks a second click
// on either button, and the cancelled timer keeps tick() from closing the dialog as dismissed.
void IncomingRequestDialog::refuse() {
  if (closed_ || answered_) return;
  answered_ = true;
  tick_.cancel();
  VxDialogHandle handle = handle_;
  // The dialog may be gone by the time the refusal is sent.
  spawn(refuseThenClose(controller_, request_, [handle] { handle.close(kRefused); }));
}

// Finds the request by its req in the controller's current list, so a request withdrawn or settled
// elsewhere is noticed. An entry with 12 seconds left redraws the countdown; one with 0 left, or
// no entry at all, closes as dismissed and sends no answer.
void IncomingRequestDialog::tick() {
  if (closed_ || !handle_.open()) return;
  const auto& pending = controller_->incoming().requests();
  auto it = std::find_if(pending.begin(), pending.end(),
                         [&](const IncomingRequest& r) { return r.message.req == request_.message.req; });
  if (it != pending.end() && it->secondsLeft() > 0) {
    countdown_.set_text(l10n_.requestExpiresIn(it->secondsLeft()));
    return;
  }
  close(kVxDialogDismissed);
}

// closed_ is set before the handle is used, so a nested call returns at once. The handle call
// comes last because the dialog may be gone after it.
void IncomingRequestDialog::close(int result) {
  if (closed_) return;
  closed_ = true;
  tick_.cancel();
  handle_.close(result);
}

Task<void> IncomingRequestDialog::show(Gtk::Window& window, std::shared_ptr<AppController> controller,
                                       IncomingRequest request, const L10n& l10n) {
  int width = window.get_allocated_width();
  int height = window.get_allocated_height();
  // A window never shown yet (started for the background) has no allocation.
  if (height <= 1) window.get_size(width, height);
  // Keeps 48 units of the window's height free around the dialog: a height of 700 gives 652.
  // Heights below 48 give 0 and not a negative limit.
  const int maxHeight = std::max(0, height - 48);
  // The controller and request are copied into the builder, but l10n is held by reference, here
  // and in the dialog, and must outlive both.
  VxDialogBuilder build = [controller, request, &l10n, maxHeight](const VxDialogHandle& handle) {
    return std::make_unique<IncomingRequestDialog>(controller, request, l10n, handle, maxHeight);
  };
  co_await showVxDialog(window, std::move(build), /*barrierDismissible=*/false);
}

}  // namespace vx
