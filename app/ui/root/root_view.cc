// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/root/root_view.h"

#include <glibmm/main.h>

#include "app/theme/vx_transitions.h"

namespace vx {

RootView::RootView(bool ready, MakeShell makeShell) : makeShell_(std::move(makeShell)) {
  set_name("vx-root-view");
  set_hexpand(true);
  set_vexpand(true);
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  set_transition_duration(static_cast<guint>(kFade.count()));
  // Sized by the child shown: the splash, still kept while the shell fades
  // in, must not hold the compact host window above its height.
  set_hhomogeneous(false);
  set_vhomogeneous(false);
  splash_ = std::make_unique<SplashScreen>(ready, [this] { onSplashDone(); });
  add(*splash_, "splash");
  splash_->show();
}

RootView::~RootView() {
  transitionDone_.disconnect();
  idleDrop_.disconnect();
}

void RootView::setReady(bool ready) {
  if (splash_) splash_->setReady(ready);
}

void RootView::onSplashDone() {
  if (shell_) return;
  shell_ = makeShell_ ? makeShell_() : nullptr;
  if (!shell_) return;
  add(*shell_, "shell");
  shell_->show();
  // The splash's own call is still on the stack: it is removed once the
  // cross-fade has ended (at once without animation, on the next turn).
  set_transition_duration(VxMotion::reduced() ? 0 : static_cast<guint>(kFade.count()));
  // Connected before the switch so that the end of the fade cannot be missed; the notification for
  // its start finds the transition running and is ignored.
  transitionDone_ = property_transition_running().signal_changed().connect([this] {
    if (!get_transition_running()) dropSplash();
  });
  set_visible_child("shell");
  if (!get_transition_running()) {
    idleDrop_ = Glib::signal_idle().connect([this] {
      dropSplash();
      return false;
    });
  }
}

// Both routes lead here, so it disconnects the two and does nothing once the splash is gone.
void RootView::dropSplash() {
  transitionDone_.disconnect();
  idleDrop_.disconnect();
  if (!splash_) return;
  remove(*splash_);
  splash_.reset();
}

}  // namespace vx
