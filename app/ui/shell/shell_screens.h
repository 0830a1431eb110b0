// SPDX-License-Identifier: GPL-3.0-or-later
// ShellScreens: what the shell asks of the screens it does not draw itself:
// the incoming-request dialog, the connect sheet, the confirmation before a
// link joins a device to the account, the session screen and the views of
// sessions hosted by this device (mini view, banner, camera picture). The
// shell decides when; an implementation decides how. Main thread only.
#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/incoming_request.h"
#include "app/ui/home/connect_sheet_request.h"
#include "base/task.h"

namespace vx {

class SessionEngine;

class ShellScreens {
 public:
  virtual ~ShellScreens() = default;

  // Shows the request dialog for one pending request over `window` (not
  // dismissible by the barrier) and completes once it has closed.
  virtual Task<void> showIncomingRequest(Gtk::Window& window, IncomingRequest request) = 0;
  // The only way from an ID to a new outgoing session: asks for what is
  // missing and connects. An absent password lets the sheet try its
  // automatic paths; an empty one shows an empty password field.
  virtual void showConnectSheet(Gtk::Window& window, ConnectSheetRequest request) = 0;
  // Asks whether the device of a session started by a link may be linked to
  // the signed-in account; completes with the answer.
  virtual Task<bool> confirmDeviceLink(Gtk::Window& window, std::shared_ptr<SessionEngine> engine) = 0;
  // Asks whether this device may move to the server `server` (a link's
  // "HOST[:PORT]") a link names; true only for an explicit yes.
  virtual Task<bool> confirmServerSwitch(Gtk::Window& window, std::string server) = 0;
  // The session screen for an engine, as a full-window page the shell
  // pushes; `leave` removes the page again.
  virtual std::unique_ptr<Gtk::Widget> sessionScreen(std::shared_ptr<SessionEngine> engine,
                                                     std::function<void()> leave) = 0;
  // The whole window while compact host mode and live hosted sessions coexist.
  virtual std::unique_ptr<Gtk::Widget> hostMiniView(std::vector<std::shared_ptr<SessionEngine>> sessions) = 0;
  // One strip over the pages per live hosted session.
  virtual std::unique_ptr<Gtk::Widget> hostBanner(std::shared_ptr<SessionEngine> engine) = 0;
  // The client's camera over the page area; null when there is nothing to show.
  virtual std::unique_ptr<Gtk::Widget> hostCameraPip(std::shared_ptr<SessionEngine> engine) = 0;
};

}  // namespace vx
