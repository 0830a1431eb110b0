// SPDX-License-Identifier: GPL-3.0-or-later
// ShellDeepLinks: acts on every deep-link target the controller holds, a
// repeat of the previous one too (a person who opens the same link again
// means it). A rebuild that finds a pending target while none is being
// taken remembers its identifier and, after the current frame, clears the
// pending target and handles it: a live session to that device is opened
// again rather than connected twice; otherwise with a non-empty password it
// connects at once and opens the session; when the link asks to link the device to the signed-in
// account, it does so only once the user confirmed in a sheet naming the
// device. When connecting fails it opens the connect sheet with the
// password filled in. Without a password, or
// with an empty one, it opens the connect sheet. A link naming another
// server than this device's asks first whether to move there (then opens
// the connect sheet) and otherwise does nothing. Main thread only; owned by
// the shell.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/desktop/deep_links.h"
#include "base/lifetime.h"
#include "base/task.h"

namespace Gtk {
class Window;
}

namespace vx {

class AppController;
class SessionEngine;
class ShellScreens;

class ShellDeepLinks {
 public:
  using WindowOf = std::function<Gtk::Window*()>;
  using OpenSession = std::function<void(std::shared_ptr<SessionEngine>)>;

  ShellDeepLinks(std::shared_ptr<AppController> controller, ShellScreens& screens, WindowOf window,
                 OpenSession openSession);

  void onRebuild();
  const std::optional<std::string>& lastIdentifier() const { return last_; }

 private:
  static Task<void> handle(ShellDeepLinks* self, WeakToken alive, DeepLinkTarget target);

  std::shared_ptr<AppController> controller_;
  ShellScreens& screens_;
  WindowOf window_;
  OpenSession openSession_;
  std::optional<std::string> last_;
  bool taking_ = false;  // a target is posted and not yet cleared
  Lifetime lifetime_;
};

}  // namespace vx
