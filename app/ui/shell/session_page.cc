/*
 * Shows one session's peer and phase and offers two ways off the page. Close just calls leave_,
 * while End runs endThenLeave(), which ends the engine, removes the session from the controller
 * and then leaves, in that order. Engine changes reach the two labels through refresh(); the
 * button texts are set once, at construction.
 */
#include "app/ui/shell/session_page.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/shell/shell_sessions.h"

namespace vx {

SessionPage::SessionPage(std::shared_ptr<AppController> controller, std::shared_ptr<SessionEngine> engine,
                         const L10n& l10n, std::function<void()> leave)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      controller_(std::move(controller)),
      engine_(std::move(engine)),
      leave_(std::move(leave)),
      close_(l10n[L10nKey::close], [this] { if (leave_) leave_(); }),
      end_(l10n[L10nKey::endSession], [this] { endSession(); }, true) {
  set_name("vx-session-page");
  get_style_context()->add_class("vx-page");
  bar_.get_style_context()->add_class("vx-app-bar");
  bar_.set_margin_start(16);
  bar_.set_margin_end(16);
  bar_.set_margin_top(12);
  peer_.get_style_context()->add_class("vx-title-large");
  peer_.set_ellipsize(Pango::ELLIPSIZE_END);
  peer_.set_xalign(0);
  bar_.pack_start(peer_, Gtk::PACK_EXPAND_WIDGET);
  bar_.pack_end(end_, Gtk::PACK_SHRINK);
  bar_.pack_end(close_, Gtk::PACK_SHRINK);
  pack_start(bar_, Gtk::PACK_SHRINK);
  phase_.get_style_context()->add_class("vx-muted");
  phase_.set_vexpand(true);
  pack_start(phase_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  changes_ = engine_->observe([this] { refresh(); });
  refresh();
}

void SessionPage::refresh() {
  peer_.set_text(ShellSessions::label(*engine_));
  phase_.set_text(std::string(toName(engine_->phase())));
}

void SessionPage::endSession() {
  spawn(endThenLeave(controller_, engine_, leave_, lifetime_.token()), "session end failed: ");
}

// Static and given copies of all it needs, because the page may be destroyed while end() is
// awaited. If end() throws, the steps after it are skipped.
Task<void> SessionPage::endThenLeave(std::shared_ptr<AppController> controller, std::shared_ptr<SessionEngine> engine,
                                     std::function<void()> leave, WeakToken alive) {
  co_await engine->end("ended_by_client");
  // The token comes from the page's lifetime_: if the page is gone, neither the removal nor
  // leave() runs here.
  if (!alive.alive()) co_return;
  controller->removeSession(engine);
  if (leave) leave();
}

}  // namespace vx
