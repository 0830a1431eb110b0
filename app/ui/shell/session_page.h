// SessionPage: the full-window page a session is shown on, in its simplest
// form: the peer's name, the session's phase, End session (ends it, removes
// it from the controller and leaves the page) and Close (leaves the page,
// the session goes on). It follows the engine's changes. The remote screen
// itself is not drawn here. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "app/core/lifetime.h"
#include "app/core/stream.h"
#include "app/ui/common/vx_danger_button.h"
#include "app/ui/common/vx_ghost_button.h"

namespace vx {

class AppController;
class L10n;
class SessionEngine;

class SessionPage : public Gtk::Box {
 public:
  SessionPage(std::shared_ptr<AppController> controller, std::shared_ptr<SessionEngine> engine, const L10n& l10n,
              std::function<void()> leave);

  const std::shared_ptr<SessionEngine>& engine() const { return engine_; }
  Gtk::Label& peerLabel() { return peer_; }
  Gtk::Label& phaseLabel() { return phase_; }
  VxDangerButton& endButton() { return end_; }
  VxGhostButton& closeButton() { return close_; }

 private:
  void refresh();
  void endSession();
  static Task<void> endThenLeave(std::shared_ptr<AppController> controller, std::shared_ptr<SessionEngine> engine,
                                 std::function<void()> leave, WeakToken alive);

  std::shared_ptr<AppController> controller_;
  std::shared_ptr<SessionEngine> engine_;
  std::function<void()> leave_;
  Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label peer_;
  Gtk::Label phase_;
  VxGhostButton close_;
  VxDangerButton end_;
  Subscription changes_;
  Lifetime lifetime_;
};

}  // namespace vx
