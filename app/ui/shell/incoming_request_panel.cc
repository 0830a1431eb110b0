/*
 * Shows who wants to connect and turns a click into one answer to the controller. Accept, Refuse
 * and the periodic tick() each end the dialog through handle_ with their own result code, and
 * answered_ together with handle_.open() lets only the first of them act. Closing may destroy the
 * panel, so the answers run in free coroutines that hold copies and never touch it.
 */
#include "app/ui/shell/incoming_request_panel.h"

#include <algorithm>

#include "app/core/log.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/models/vx_ids.h"
#include "app/state/app_controller.h"

namespace vx {

namespace {

// Both run after the panel is gone (closing destroys it), so they carry
// everything by value.
Task<void> acceptInBackground(std::shared_ptr<AppController> controller, IncomingMessage message,
                              std::vector<SessionRight> rights) {
  try {
    co_await controller->acceptIncoming(std::move(message), std::move(rights));
  } catch (const std::exception& e) {
    // The dialog is already closed by now, so a failure goes to the log and does not reopen it.
    log(std::string("accept failed: ") + e.what());
  }
}

Task<void> refuseThenClose(std::shared_ptr<AppController> controller, IncomingRequest request,
                           VxDialogHandle handle) {
  try {
    co_await controller->refuseIncoming(std::move(request));
  } catch (const std::exception& e) {
    log(std::string("refuse failed: ") + e.what());
  }
  // Placed after the try block so that the dialog still closes as refused when refuseIncoming()
  // throws a std::exception.
  handle.close(IncomingRequestPanel::kRefused);
}

}  // namespace

IncomingRequestPanel::IncomingRequestPanel(std::shared_ptr<AppController> controller, IncomingRequest request,
                                           const L10n& l10n, VxDialogHandle handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      controller_(std::move(controller)),
      request_(std::move(request)),
      handle_(std::move(handle)),
      refuse_(l10n[L10nKey::refuse], [this] { onRefuse(); }),
      accept_(l10n[L10nKey::accept], [this] { onAccept(); }) {
  namespace k = L10nKey;
  set_name("vx-incoming-request");
  set_size_request(380, -1);
  title_.set_text(l10n[k::incomingTitle]);
  title_.get_style_context()->add_class("vx-dialog-title");
  title_.set_xalign(0);
  subtitle_.set_text(l10n[k::incomingSubtitle]);
  subtitle_.get_style_context()->add_class("vx-muted");
  subtitle_.set_xalign(0);
  name_.set_text(displayName(request_));
  name_.get_style_context()->add_class("vx-title-medium");
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_xalign(0);
  name_.set_margin_top(12);
  id_.set_text(l10n[k::idPrefix] + VxIds::format(request_.message.from.vxId));
  id_.get_style_context()->add_class("vx-body-small");
  id_.set_xalign(0);
  buttons_.set_halign(Gtk::ALIGN_END);
  buttons_.set_margin_top(16);
  buttons_.pack_start(refuse_, Gtk::PACK_SHRINK);
  buttons_.pack_start(accept_, Gtk::PACK_SHRINK);
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&title_, &subtitle_, &name_, &id_, &buttons_}) {
    pack_start(*w, Gtk::PACK_SHRINK);
  }
  show_all();
  tick_ = Timer::periodic(std::chrono::seconds(1), [this] { tick(); });
}

// The result has a fixed order and no duplicates, and the clipboard is added unasked: {audio,
// control} gives {control, clipboard, audio}, and an empty list gives {clipboard}. Any other right
// asked for is left out.
std::vector<SessionRight> IncomingRequestPanel::grantedRights(const std::vector<SessionRight>& asked) {
  auto has = [&](SessionRight r) { return std::find(asked.begin(), asked.end(), r) != asked.end(); };
  std::vector<SessionRight> rights;
  if (has(SessionRight::control)) rights.push_back(SessionRight::control);
  if (has(SessionRight::files)) rights.push_back(SessionRight::files);
  rights.push_back(SessionRight::clipboard);
  if (has(SessionRight::audio)) rights.push_back(SessionRight::audio);
  return rights;
}

std::string IncomingRequestPanel::displayName(const IncomingRequest& request) {
  const auto& from = request.message.from;
  return from.name.empty() ? VxIds::format(from.vxId) : from.name;
}

void IncomingRequestPanel::onAccept() {
  if (answered_ || !handle_.open()) return;
  answered_ = true;
  tick_.cancel();
  // Everything the task needs is copied into locals before close(), because the members may be
  // gone afterwards. No line after close() may use this panel.
  auto controller = controller_;
  auto message = request_.message;
  auto rights = grantedRights(message.rights);
  handle_.close(kAccepted);  // may destroy this panel
  spawn(acceptInBackground(std::move(controller), std::move(message), std::move(rights)));
}

void IncomingRequestPanel::onRefuse() {
  if (answered_ || !handle_.open()) return;
  // Unlike accepting, refusing leaves the dialog open until the controller has finished, so this
  // flag is what keeps further clicks and tick() from acting in the meantime.
  answered_ = true;
  tick_.cancel();
  // The coroutine takes its parameters by value, so it can finish even if the dialog is closed
  // while it waits.
  spawn(refuseThenClose(controller_, request_, handle_));
}

void IncomingRequestPanel::tick() {
  if (answered_ || !handle_.open()) return;
  const auto& pending = controller_->incoming();
  auto it = std::find_if(pending.begin(), pending.end(),
                         [&](const IncomingRequest& r) { return r.message.req == request_.message.req; });
  // The request is matched by its req. While it is still listed with, say, 1 second left, the
  // dialog stays; at 0, or once it has left the list, the dialog closes as dismissed and no answer
  // is sent.
  if (it != pending.end() && it->secondsLeft() > 0) return;
  tick_.cancel();
  handle_.close(kVxDialogDismissed);
}

}  // namespace vx
