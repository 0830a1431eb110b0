// SPDX-License-Identifier: GPL-3.0-or-later
// PermissionsWizard: the permissions assistant's content: the title, one
// step per permission the desktop makes the user grant by hand, and the
// status of what sharing needs (screen capture, keyboard and mouse control:
// allowed or not, and what this kind of session means for them), and the
// buttons ("Check again", which reads the status again, then "Done"). It
// follows the
// controller, and while it is shown it asks the controller to read the
// permission status again each time the window comes back to the
// foreground, so that a permission granted meanwhile shows at once.
// showPermissionsWizard opens it in a 460-unit dialog and completes when
// it closes ("Done" or a click outside). Under X11 the desktop requires no
// step. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_primary_button.h"
#include "base/lifetime.h"
#include "base/stream.h"
#include "base/task.h"

namespace vx {

class AppController;

class PermissionsWizard : public Gtk::Box {
 public:
  static constexpr int kWidth = 460;

  // A permission to grant by hand in the system settings.
  struct Step {
    std::string title;
    bool granted = false;
  };

  PermissionsWizard(std::shared_ptr<AppController> controller, const L10n& l10n, Gtk::Window& window,
                    VxDialogHandle handle);
  ~PermissionsWizard() override;

  // The steps this desktop requires, given the controller's status: none
  // under X11, where capture and input need no grant.
  static std::vector<Step> stepsFor(const AppController& controller);

  Gtk::Label& title() { return title_; }
  VxGhostButton* checkAgainButton() { return checkAgain_.get(); }
  // The status lines: what, and its badge text.
  const std::vector<std::unique_ptr<Gtk::Label>>& statusNames() const { return statusNames_; }
  const std::vector<std::unique_ptr<VxBadge>>& statusBadges() const { return statusBadges_; }
  Gtk::Label& note() { return note_; }
  // The explanation for this kind of desktop session ("x11", "wayland", ...)
  // and whether all that sharing needs is there.
  static std::string noteFor(const L10n& l10n, const std::string& sessionType, bool allGranted = true);
  VxPrimaryButton& doneButton() { return done_; }
  std::size_t stepCount() const { return stepRows_.size(); }
  // Re-reads asked for because the window came back to the foreground.
  int foregroundRefreshes() const { return refreshes_; }

 private:
  void rebuildSteps();
  void refreshStatus();
  void onActiveChanged();

  std::shared_ptr<AppController> controller_;
  const L10n& l10n_;
  Gtk::Window& window_;
  VxDialogHandle handle_;
  Gtk::Label title_;
  Gtk::Box steps_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<Gtk::Label>> stepRows_;
  Gtk::Box status_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<Gtk::Box>> statusRows_;
  std::vector<std::unique_ptr<Gtk::Label>> statusNames_;
  std::vector<std::unique_ptr<VxBadge>> statusBadges_;
  Gtk::Label note_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::unique_ptr<VxGhostButton> checkAgain_;
  VxPrimaryButton done_;
  bool wasActive_ = false;
  int refreshes_ = 0;
  sigc::connection activeWatch_;
  Subscription controllerSub_;
};

Task<void> showPermissionsWizard(Gtk::Window& window, std::shared_ptr<AppController> controller, const L10n& l10n);

}  // namespace vx
