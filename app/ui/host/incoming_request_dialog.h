// SPDX-License-Identifier: GPL-3.0-or-later
// IncomingRequestDialog: the dialog that puts one incoming request before
// the user. It shows who asks (initials, name or grouped ID, platform, the
// ID line with "in your address book" for a known contact, a "Known" or
// "Unknown" badge), the warning against scams, and what the visitor may do:
// while nobody controls the device, "control" and "files" choices ticked as
// asked and, when recording was asked for, an unticked recording choice;
// while someone controls it, a notice that the visitor will only watch.
// Under Refuse and Accept a countdown shows the request's seconds left.
//
// Accepting grants exactly what is ticked (control, files), always the
// clipboard, audio when asked for and recording when ticked; the dialog
// closes first, then acceptIncoming runs. Refusing (the button or Escape)
// calls refuseIncoming and then closes. Every second the dialog redraws its
// countdown, or closes without answering once the controller no longer
// holds the request or its time is up. After closing, clicks and ticks do
// nothing. show() opens it with a barrier that a click does not dismiss.
// Main thread only; lives inside the dialog.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "app/models/incoming_request.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_accept_button.h"
#include "app/ui/common/vx_avatar.h"
#include "app/ui/common/vx_badge.h"
#include "app/ui/common/vx_ghost_button.h"
#include "app/ui/common/vx_icon.h"
#include "app/ui/common/vx_platform_icon.h"
#include "app/ui/common/vx_warning_box.h"
#include "app/ui/host/choice_row.h"
#include "base/task.h"
#include "base/timer.h"

namespace vx {

class AppController;
class L10n;

class IncomingRequestDialog : public Gtk::ScrolledWindow {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kAccepted = 1;
  static constexpr int kRefused = 2;

  IncomingRequestDialog(std::shared_ptr<AppController> controller, IncomingRequest request, const L10n& l10n,
                        VxDialogHandle handle, int maxHeight);
  ~IncomingRequestDialog() override;

  // Opens the dialog over `window` and completes once it has closed.
  static Task<void> show(Gtk::Window& window, std::shared_ptr<AppController> controller, IncomingRequest request,
                         const L10n& l10n);

  // The rights an acceptance grants: control and files as chosen, the
  // clipboard, audio when asked for, recording when chosen.
  static std::vector<SessionRight> grantedRights(bool control, bool files, bool record,
                                                 const std::vector<SessionRight>& asked);
  // The requester's name, or its grouped ID when the name is empty.
  static std::string displayName(const IncomingRequest& request);

  void accept();
  void refuse();

  bool observerOnly() const { return hasController_; }
  Gtk::Label& nameLabel() { return name_; }
  Gtk::Label& idLabel() { return id_; }
  VxBadge& badge() { return badge_; }
  VxAvatar& avatar() { return avatar_; }
  // Null when not shown.
  ChoiceRow* controlChoice() { return control_.get(); }
  ChoiceRow* filesChoice() { return files_.get(); }
  ChoiceRow* recordChoice() { return record_.get(); }
  Gtk::Label* observerNotice() { return notice_.get(); }
  Gtk::Label& countdownLabel() { return countdown_; }
  VxAcceptButton& acceptButton() { return accept_; }
  VxGhostButton& refuseButton() { return refuse_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  void on_map() override;

 private:
  void tick();
  void close(int result);

  std::shared_ptr<AppController> controller_;
  IncomingRequest request_;
  const L10n& l10n_;
  VxDialogHandle handle_;
  bool hasController_;
  bool controlChosen_;
  bool filesChosen_;
  bool recordChosen_ = false;
  bool answered_ = false;
  bool closed_ = false;

  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Box requester_{Gtk::ORIENTATION_HORIZONTAL, 12};
  VxAvatar avatar_;
  Gtk::Box who_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box nameLine_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label name_;
  VxPlatformIcon platform_;
  Gtk::Label id_;
  VxBadge badge_;
  VxWarningBox warning_;
  std::unique_ptr<Gtk::Box> noticeRow_;
  std::unique_ptr<VxIcon> eye_;
  std::unique_ptr<Gtk::Label> notice_;
  std::unique_ptr<ChoiceRow> control_;
  std::unique_ptr<ChoiceRow> files_;
  std::unique_ptr<ChoiceRow> record_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  VxGhostButton refuse_;
  VxAcceptButton accept_;
  Gtk::Label countdown_;
  Timer tick_;
};

}  // namespace vx
