// IncomingRequestPanel: the content of the request dialog in its simplest
// complete form: the title, who asks (the peer's name, or its grouped ID
// when the name is empty) with the ID line, and Refuse / Accept. Accepting
// grants what the request asked for among control, files and audio, plus
// the clipboard (recording stays off), closes the dialog and calls
// acceptIncoming; refusing calls refuseIncoming and then closes it. Every
// second it closes the dialog without answering once the controller no
// longer holds the request or it has run out of time (the controller expires
// it). Main thread only; lives inside the dialog.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "app/core/timer.h"
#include "app/models/incoming_request.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_accept_button.h"
#include "app/ui/common/vx_ghost_button.h"

namespace vx {

class AppController;
class L10n;

class IncomingRequestPanel : public Gtk::Box {
 public:
  static constexpr int kAccepted = 1;
  static constexpr int kRefused = 2;

  IncomingRequestPanel(std::shared_ptr<AppController> controller, IncomingRequest request, const L10n& l10n,
                       VxDialogHandle handle);

  // The rights an acceptance grants for a request asking for `asked`.
  static std::vector<SessionRight> grantedRights(const std::vector<SessionRight>& asked);
  // The name shown for the requester.
  static std::string displayName(const IncomingRequest& request);

  Gtk::Label& nameLabel() { return name_; }
  Gtk::Label& idLabel() { return id_; }
  VxAcceptButton& acceptButton() { return accept_; }
  VxGhostButton& refuseButton() { return refuse_; }

 private:
  void onAccept();
  void onRefuse();
  void tick();

  std::shared_ptr<AppController> controller_;
  IncomingRequest request_;
  VxDialogHandle handle_;
  Gtk::Label title_;
  Gtk::Label subtitle_;
  Gtk::Label name_;
  Gtk::Label id_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VxGhostButton refuse_;
  VxAcceptButton accept_;
  Timer tick_;
  bool answered_ = false;
};

}  // namespace vx
