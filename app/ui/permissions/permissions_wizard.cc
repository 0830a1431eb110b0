// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/permissions/permissions_wizard.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

namespace vx {

namespace k = L10nKey;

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
  steps_.set_no_show_all(true);
  pack_start(steps_, false, false);
  actions_.set_halign(Gtk::ALIGN_END);
  actions_.pack_end(done_, false, false);
  pack_start(actions_, false, false);
  show_all();
  rebuildSteps();
  controllerSub_ = controller_->observe([this] { rebuildSteps(); });
  wasActive_ = window_.is_active();
  activeWatch_ = window_.property_is_active().signal_changed().connect([this] { onActiveChanged(); });
}

PermissionsWizard::~PermissionsWizard() { activeWatch_.disconnect(); }

std::vector<PermissionsWizard::Step> PermissionsWizard::stepsFor(const AppController&) {
  // Screen capture and input injection through XTest need no permission
  // the user grants by hand.
  return {};
}

void PermissionsWizard::onActiveChanged() {
  const bool active = window_.is_active();
  if (active && !wasActive_) {
    ++refreshes_;
    spawn(controller_->refreshPermissions(), "permission check failed: ");
  }
  wasActive_ = active;
}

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
  if (!steps.empty() && !checkAgain_) {
    checkAgain_ = std::make_unique<VxGhostButton>(
        l10n_[k::checkAgain], [this] { spawn(controller_->refreshPermissions(), "permission check failed: "); });
    actions_.pack_start(*checkAgain_, false, false);
    checkAgain_->show();
  } else if (steps.empty() && checkAgain_) {
    actions_.remove(*checkAgain_);
    checkAgain_.reset();
  }
}

Task<void> showPermissionsWizard(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n) {
  VxDialogBuilder build = [&window, &controller, &l10n](const VxDialogHandle& handle) {
    return std::make_unique<PermissionsWizard>(controller, l10n, window, handle);
  };
  co_await showVxDialog(window, std::move(build));
}

}  // namespace vx
