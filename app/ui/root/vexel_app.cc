// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/root/vexel_app.h"

#include "base/scheduler.h"
#include "base/task.h"

namespace vx {

// Hosts the root view and starts the controller after the first painted frame, or on request
// without one. follow() passes theme, locale and readiness on at each controller change. Both
// start paths meet in startController(), where started_ lets init() be spawned only once.
VexelApp::VexelApp(std::shared_ptr<AppController> controller, VxThemeManager& theme, LocaleState& locale,
                   RootView::MakeShell makeShell)
    : controller_(std::move(controller)),
      theme_(theme),
      locale_(locale),
      root_(controller_->ready(), std::move(makeShell)) {
  set_name("vexel-app");
  get_style_context()->add_class("vx-root");
  pack_start(root_, Gtk::PACK_EXPAND_WIDGET);
  root_.show();
  changes_ = controller_->observe([this] { follow(); });
  follow();
  if (get_realized()) {
    watchFirstFrame();
  } else {
    realized_ = signal_realize().connect([this] { watchFirstFrame(); });
  }
}

VexelApp::~VexelApp() {
  lifetime_.end();
  realized_.disconnect();
  stopWatchingFrames();
}

void VexelApp::follow() {
  const AppSettings& s = controller_->settings();
  theme_.setThemeMode(s.themeMode);
  locale_.setLocale(s.locale);
  root_.setReady(controller_->ready());
}

void VexelApp::watchFirstFrame() {
  realized_.disconnect();
  if (started_ || afterPaint_) return;
  clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!clock_) return;
  // Our own reference keeps the clock valid until stopWatchingFrames() has disconnected the
  // handler.
  g_object_ref(clock_);
  afterPaint_ = g_signal_connect(
      clock_, "after-paint",
      G_CALLBACK(+[](GdkFrameClock*, gpointer data) { static_cast<VexelApp*>(data)->startController(); }), this);
  // Nothing is drawn unless something asks for a frame.
  gdk_frame_clock_request_phase(clock_, GDK_FRAME_CLOCK_PHASE_PAINT);
}

void VexelApp::startWithoutFrame() {
  // The token keeps a queued call from touching a destroyed widget, as the destructor ends the
  // lifetime first.
  currentScheduler()->post([this, alive = lifetime_.token()] {
    if (alive.alive()) startController();
  });
}

void VexelApp::startController() {
  // Disconnected first, so later frames do not call this again.
  stopWatchingFrames();
  if (started_) return;
  started_ = true;
  spawn(controller_->init(), "vexel: start-up failed: ");
}

void VexelApp::stopWatchingFrames() {
  if (!clock_) return;
  if (afterPaint_) g_signal_handler_disconnect(clock_, afterPaint_);
  afterPaint_ = 0;
  g_object_unref(clock_);
  clock_ = nullptr;
}

}  // namespace vx
