// SPDX-License-Identifier: GPL-3.0-or-later
// ConnectSheet: showConnectSheet, the single path from a device ID to a new
// outgoing session. For an ID it
//   1. brings the open session to that device to the front, if there is one;
//   2. refuses this device's own ID with a snack;
//   3. connects at once, without a sheet, over the trusted path when the
//      account trusts the device, or with the password remembered for it;
//   4. otherwise opens the sheet (ConnectSheetPanel) and waits until it
//      closes.
// A connection started from the sheet keeps it open (busy) until the host
// answers: a wrong password asks again in place (the field emptied and
// focused, the reason shown); any other refusal or failure before the host
// accepted is said in the sheet too (a lock-out with the time to wait); an
// accepting answer closes the sheet and shows the session.
// Closing the sheet meanwhile abandons the attempt.
// A connection started here is followed to its first outcome: a remembered
// password is kept only once it worked and forgotten when refused; a refused
// trusted path clears the device's trusted access. A failure to start
// shows "Something went wrong." and keeps the sheet open with its inputs.
// Owned by the shell's screens; callbacks that outlive it check its token.
// Main thread only.
#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/locale_state.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/home/connect_sheet_request.h"
#include "base/lifetime.h"
#include "base/task.h"

namespace vx {

class AppController;
class ConnectSheetPanel;
class SessionEngine;

class ConnectSheet {
 public:
  using OpenSession = std::function<void(std::shared_ptr<SessionEngine>)>;
  // The window sheets and snacks go over; null once the shell is gone.
  using WindowOf = std::function<Gtk::Window*()>;

  ConnectSheet(std::shared_ptr<AppController> controller, LocaleState& locale, WindowOf window,
               OpenSession openSession);
  ~ConnectSheet();
  ConnectSheet(const ConnectSheet&) = delete;
  ConnectSheet& operator=(const ConnectSheet&) = delete;

  // Completes when the sheet (if any) has closed, or the connection was
  // started without one.
  Task<void> show(ConnectSheetRequest request);

 private:
  // One connection attempt (the sheet's Connect or an automatic path).
  struct Attempt {
    std::string id;
    std::string password;
    std::optional<std::vector<SessionRight>> rights;
    bool trusted = false;
    bool remember = false;
    // Set when the sheet asked: it stays open until the host answers, and is
    // closed once it accepts.
    std::optional<VxDialogHandle> sheet;
    std::function<void(bool)> onBusy;
    // Shows in the sheet a refusal the supporter can act on.
    std::function<void(const std::string& text, bool retype)> onRefused;
    // Says in the sheet that the host is deciding.
    std::function<void(const std::string& text)> onWaiting;
  };

  static Task<void> run(ConnectSheet* self, WeakToken alive, ConnectSheetRequest request);
  static Task<void> go(ConnectSheet* self, WeakToken alive, Attempt attempt);
  // The host's answer to an attempt from the sheet.
  static void onAnswer(ConnectSheet* self, const Attempt& attempt, const std::shared_ptr<SessionEngine>& engine,
                       bool accepted);
  static Task<void> openSheet(ConnectSheet* self, WeakToken alive, ConnectSheetRequest request, bool trusted);

  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  WindowOf window_;
  OpenSession openSession_;
  Lifetime lifetime_;
};

}  // namespace vx
