// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/permissions/permissions_wizard.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

#include <glibmm/miscutils.h>

namespace vx {

namespace k = L10nKey;

// Shows whether screen capture and input control are available and keeps that display in step with
// the controller. The constructor builds two fixed status rows, fills them from the present
// status, subscribes to the controller and then spawns a fresh read. Each controller change runs
// rebuildSteps() and refreshStatus(), so a refresh needs no handling of its own result. The "check
// again" button and the window's return to the foreground ask for further reads through the same
// call.
PermissionsWizard::PermissionsWizard(std::shared_ptr<AppController> controller, const L10n& l10n, Gtk::Window& window,
                                     VxDialogHandle handle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      controller_(std::move(controller)),
      l10n_(l10n),
      window_(window),
      handle_(std::move(handle)),
      title_(l10n[k::permissionsAssistant]),
      done_(l10n[k::done], [this] { handle_.close(0); }) {
  set_name("vx-permissions-wizard");
  get_style_context()->add_class("vx-dialog");
  set_size_request(kWidth, -1);
  title_.get_style_context()->add_class("vx-title-large");
  title_.set_xalign(0);
  pack_start(title_, false, false);
  // Row 0 is screen capture and row 1 input control; refreshStatus() relies on this order when it
  // indexes its granted array.
  for (int i = 0; i < 2; ++i) {
    statusRows_.push_back(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8));
    statusNames_.push_back(std::make_unique<Gtk::Label>(l10n[i == 0 ? k::permScreenCapture : k::permInputControl]));
    statusNames_.back()->set_xalign(0);
    statusBadges_.push_back(std::make_unique<VxBadge>("", VxBadgeTone::grey));
    statusRows_.back()->pack_start(*statusNames_.back(), true, true);
    statusRows_.back()->pack_start(*statusBadges_.back(), false, false);
    status_.pack_start(*statusRows_.back(), false, false);
  }
  pack_start(status_, false, false);
  note_.set_xalign(0);
  note_.set_line_wrap(true);
  note_.set_max_width_chars(52);
  note_.get_style_context()->add_class("vx-body-small");
  pack_start(note_, false, false);
  checkAgain_ = std::make_unique<VxGhostButton>(
      l10n_[k::checkAgain], [this] { spawn(controller_->refreshPermissions(), "permission check failed: "); });
  actions_.pack_start(*checkAgain_, false, false);
  // Keeps the show_all() below from revealing an empty box; rebuildSteps() alone decides whether
  // the steps are visible.
  steps_.set_no_show_all(true);
  pack_start(steps_, false, false);
  actions_.set_halign(Gtk::ALIGN_END);
  actions_.pack_end(done_, false, false);
  pack_start(actions_, false, false);
  show_all();
  rebuildSteps();
  refreshStatus();
  controllerSub_ = controller_->observe([this] {
    rebuildSteps();
    refreshStatus();
  });
  // What the assistant shows is read now, not as it was at start.
  spawn(controller_->refreshPermissions(), "permission check failed: ");
  // Seeded before the signal is connected, so a window that is already active does not count as
  // coming back.
  wasActive_ = window_.is_active();
  activeWatch_ = window_.property_is_active().signal_changed().connect([this] { onActiveChanged(); });
}

// The window can outlive this widget, and the handler holds a bare this, so the connection is cut
// here.
PermissionsWizard::~PermissionsWizard() { activeWatch_.disconnect(); }

std::vector<PermissionsWizard::Step> PermissionsWizard::stepsFor(const AppController&) {
  // Screen capture and input injection through XTest need no permission
  // the user grants by hand.
  return {};
}

// Acts only on the change from inactive to active; a repeated active signal asks for nothing.
// refreshes_ counts these reads alone, not the first one or those from the button.
void PermissionsWizard::onActiveChanged() {
  const bool active = window_.is_active();
  if (active && !wasActive_) {
    ++refreshes_;
    spawn(controller_->refreshPermissions(), "permission check failed: ");
  }
  wasActive_ = active;
}

// Old rows leave the box before their owners destroy them. New rows are shown one by one, since
// show_all() skips this box.
void PermissionsWizard::rebuildSteps() {
  const auto steps = stepsFor(*controller_);
  for (auto& row : stepRows_) steps_.remove(*row);
  stepRows_.clear();
  for (const auto& step : steps) {
    stepRows_.push_back(std::make_unique<Gtk::Label>(step.title));
    stepRows_.back()->set_xalign(0);
    steps_.pack_start(*stepRows_.back(), false, false);
    stepRows_.back()->show();
  }
  steps_.set_visible(!steps.empty());
}

// A session type such as "wayland" gets the other-session note whatever allGranted says; "x11" or
// an empty type picks between the two X11 notes.
std::string PermissionsWizard::noteFor(const L10n& l10n, const std::string& sessionType, bool allGranted) {
  // Without the variable (started from a terminal of an X11 desktop) the
  // display connection is X11 all the same.
  if (!sessionType.empty() && sessionType != "x11") return l10n[k::permOtherSessionNote];
  return l10n[allGranted ? k::permX11Note : k::permX11MissingNote];
}

void PermissionsWizard::refreshStatus() {
  const PermissionStatus& p = controller_->permissions();
  const bool granted[] = {p.screenCapture, p.accessibility};
  // Until the status has been queried it counts as granted here, so the note does not report
  // something missing before anything was read.
  const std::string note = noteFor(l10n_, Glib::getenv("XDG_SESSION_TYPE"), !p.queried || (granted[0] && granted[1]));
  if (note_.get_text() != note) note_.set_text(note);
  for (std::size_t i = 0; i < statusBadges_.size(); ++i) {
    const bool known = p.queried;
    const std::string text = known ? l10n_[granted[i] ? k::permAllowed : k::permMissing] : "…";
    if (statusBadges_[i]->get_text() != text) statusBadges_[i]->set_text(text);
    statusBadges_[i]->setTone(!known ? VxBadgeTone::grey : granted[i] ? VxBadgeTone::ok : VxBadgeTone::warn);
    statusBadges_[i]->get_accessible()->set_name(statusNames_[i]->get_text() + ": " + text);
  }
}

Task<void> showPermissionsWizard(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n) {
  // Capturing the controller by reference works because the parameter lives in the coroutine
  // frame, which lasts until the dialog closes.
  VxDialogBuilder build = [&window, &controller, &l10n](const VxDialogHandle& handle) {
    return std::make_unique<PermissionsWizard>(controller, l10n, window, handle);
  };
  co_await showVxDialog(window, std::move(build));
}

}  // namespace vx
