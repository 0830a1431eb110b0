// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/host_mini_view.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "app/ui/host/host_texts.h"
#include "app/ui/host/hosted_facts_of.h"

namespace vx {

namespace k = L10nKey;

// Builds the compact host window around one featured session and keeps its texts current. The
// session list and the featured pick are fixed at construction; after that, refresh runs on the
// featured session's changes and once a second from a timer, so the elapsed time moves on between
// changes. Expand, Chat and window dragging go through the shared actions object, and Stop ends
// the whole list through it, not just the featured session. With an empty list the pick is null:
// there is no chat button, and refresh leaves the texts alone.
std::shared_ptr<SessionEngine> HostMiniView::featured(const std::vector<std::shared_ptr<SessionEngine>>& sessions) {
  for (const auto& s : sessions)
    if (s->hasRight(SessionRight::control)) return s;
  return sessions.empty() ? nullptr : sessions.front();
}

// The featured pick reads the member sessions_, because the parameter is already moved from by
// then. This relies on the declaration order in the class: sessions_ before featured_, and
// featured_ before icon_, which looks at its rights.
HostMiniView::HostMiniView(std::vector<std::shared_ptr<SessionEngine>> sessions,
                           std::shared_ptr<HostSessionActions> actions, const L10n& l10n)
    : sessions_(std::move(sessions)),
      featured_(featured(sessions_)),
      actions_(std::move(actions)),
      l10n_(l10n),
      icon_(featured_ && featured_->hasRight(SessionRight::control) ? VxIconKind::pointer : VxIconKind::eye, 18),
      stop_(l10n[k::hostStop]) {
  set_name("vx-host-mini-view");
  get_style_context()->add_class("vx-host-mini");
  add_events(Gdk::BUTTON_PRESS_MASK);
  row_.set_margin_start(14);
  row_.set_margin_end(14);
  row_.set_valign(Gtk::ALIGN_CENTER);
  icon_.set_margin_end(10);
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_lines(2);  // the fingerprint's line still fits the compact height
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("vx-host-mini-title");
  details_.set_xalign(0);
  details_.set_ellipsize(Pango::ELLIPSIZE_END);
  details_.get_style_context()->add_class("vx-host-mini-details");
  fingerprint_.set_name("vx-host-fingerprint");
  fingerprint_.set_xalign(0);
  fingerprint_.get_style_context()->add_class("vx-host-mini-code");
  fingerprint_.set_tooltip_text(l10n[k::hostFingerprintHint]);
  fingerprint_.get_accessible()->set_description(l10n[k::sessionFingerprintTitle]);
  lines_.pack_start(title_, Gtk::PACK_SHRINK);
  lines_.pack_start(details_, Gtk::PACK_SHRINK);
  lines_.pack_start(fingerprint_, Gtk::PACK_SHRINK);
  lines_.set_valign(Gtk::ALIGN_CENTER);
  recordDot_.set_margin_end(6);
  expand_.set_relief(Gtk::RELIEF_NONE);
  expand_.get_style_context()->add_class("vx-icon-button");
  expand_.get_style_context()->add_class("vx-on-blue");
  expand_.set_tooltip_text(l10n[k::hostExpandWindow]);
  expand_.get_accessible()->set_name(l10n[k::hostExpandWindow]);
  expand_.add(expandIcon_);
  expand_.set_valign(Gtk::ALIGN_CENTER);
  expand_.signal_clicked().connect([this] { actions_->expandWindow(); });
  stop_.get_style_context()->add_class("vx-white-button");
  stop_.get_style_context()->add_class("vx-tall");
  stop_.set_valign(Gtk::ALIGN_CENTER);
  stop_.set_margin_start(4);
  stop_.signal_clicked().connect([this] {
    // stopping_ is not set back, so a second click can't start another run over the same sessions.
    if (stopping_) return;
    stopping_ = true;
    spawn(stopAll(sessions_, actions_), "host sessions end failed: ");
  });
  row_.pack_start(icon_, Gtk::PACK_SHRINK);
  row_.pack_start(lines_, Gtk::PACK_EXPAND_WIDGET);
  row_.pack_start(recordDot_, Gtk::PACK_SHRINK);
  row_.pack_start(expand_, Gtk::PACK_SHRINK);
  if (featured_) {
    chat_ = std::make_unique<HostChatButton>(featured_, l10n);
    chat_->set_margin_start(4);
    chat_->signal_clicked().connect([this] {
      // The wish is left before the window changes, so that it is already there when the normal
      // window's banner asks for it.
      actions_->wishChat(featured_);
      actions_->expandWindow();
    });
    row_.pack_start(*chat_, Gtk::PACK_SHRINK);
  }
  row_.pack_start(stop_, Gtk::PACK_SHRINK);
  add(row_);
  show_all();
  // From here on a show_all from a parent passes over the dot, and refresh alone decides whether
  // it is visible.
  recordDot_.set_no_show_all(true);
  if (featured_) changes_ = featured_->observe([this] { refresh(); });
  clock_ = Timer::periodic(std::chrono::seconds(1), [this] { refresh(); });
  refresh();
}

// Both callbacks hold a bare this, so they are cancelled before the labels they write to are
// destroyed.
HostMiniView::~HostMiniView() {
  changes_.cancel();
  clock_.cancel();
}

// Static and with parameters by value: the coroutine keeps its own references to the sessions and
// the actions, so it doesn't depend on the view living until the last session has ended.
Task<void> HostMiniView::stopAll(std::vector<std::shared_ptr<SessionEngine>> sessions,
                                 std::shared_ptr<HostSessionActions> actions) {
  // One after the other, in the order the view listed them.
  for (const auto& s : sessions) co_await actions->endSession(s);
}

void HostMiniView::refresh() {
  if (!featured_) return;
  const auto& e = *featured_;
  const HostedFacts f = hostedFactsOf(e);
  const std::string title = host_texts::miniTitle(l10n_, f);
  // The timer comes here every second, so a label is set only when its text really differs.
  if (title_.get_text() != title) title_.set_text(title);
  // Three listed sessions give 2 others. The subtraction can't wrap below zero, since a featured
  // session means the list has at least one entry.
  const std::string details = host_texts::miniDetails(l10n_, f, sessions_.size() - 1);
  if (details_.get_text() != details) details_.set_text(details);
  if (fingerprint_.get_text() != e.fingerprint()) fingerprint_.set_text(e.fingerprint());
  recordDot_.set_visible(e.remoteRecording());
}

bool HostMiniView::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
    actions_->dragWindow();
    return true;
  }
  return Gtk::EventBox::on_button_press_event(event);
}

}  // namespace vx
