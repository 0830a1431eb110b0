// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/shell/shell_sidebar.h"

#include "app/services/session/session_engine.h"

namespace vx {

// Builds the widget tree once in the constructor and afterwards brings it in line with a whole
// Model on each update(). There rebuildPages and rebuildSessions first make the item widgets match
// the model's lists, and then labels, selection and connection state are written into them by
// index, so the rebuilds have to come before the loops. Clicks travel the other way, through the
// two callbacks given here. A click does not mark its page as selected here; the highlight follows
// the index in the next Model.
ShellSidebar::ShellSidebar(bool compact, std::function<void(int)> onSelect,
                           std::function<void(std::shared_ptr<SessionEngine>)> onOpenSession)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      compact_(compact),
      onSelect_(std::move(onSelect)),
      onOpenSession_(std::move(onOpenSession)) {
  set_name("vx-sidebar");
  get_style_context()->add_class("vx-sidebar");
  // A GTK size request is a minimum, not a cap, so a child that needs more room could still widen
  // the column; the width limits on the labels below are there for that. The -1 leaves the height
  // to the layout.
  set_size_request(compact_ ? kCompactWidth : kWidth, -1);
  set_hexpand(false);

  header_.set_margin_top(18);
  header_.set_margin_bottom(18);
  header_.set_margin_start(compact_ ? 0 : 16);
  header_.set_halign(compact_ ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
  header_.pack_start(mark_, Gtk::PACK_SHRINK);
  name_.set_text("Vexel");
  name_.get_style_context()->add_class("vx-sidebar-name");
  // When compact, the name stays without a parent and show_all() never reaches it, but the member
  // still exists, so productName() stays usable.
  if (!compact_) header_.pack_start(name_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);

  for (auto* box : {&items_, &sessions_}) {
    box->set_margin_start(compact_ ? 8 : 10);
    box->set_margin_end(compact_ ? 8 : 10);
  }
  pack_start(items_, Gtk::PACK_SHRINK);
  heading_.get_style_context()->add_class("vx-side-heading");
  heading_.set_xalign(0);
  heading_.set_margin_start(20);
  heading_.set_margin_top(10);
  heading_.set_margin_bottom(4);
  // Keeps show_all() from revealing the heading; only the set_visible() call in update() decides
  // whether it shows.
  heading_.set_no_show_all(true);
  pack_start(heading_, Gtk::PACK_SHRINK);
  sessions_.set_margin_top(0);
  pack_start(sessions_, Gtk::PACK_SHRINK);

  // The footer sits at the bottom whatever the number of items.
  footer_.get_style_context()->add_class("vx-sidebar-footer");
  footer_.set_valign(Gtk::ALIGN_END);
  // Expanding claims the leftover height, and the end alignment then places the footer at the
  // lower edge of it.
  footer_.set_vexpand(true);
  statusRow_.set_margin_top(12);
  statusRow_.set_margin_bottom(compact_ ? 16 : 0);
  statusRow_.set_margin_start(compact_ ? 0 : 16);
  statusRow_.set_margin_end(compact_ ? 0 : 12);
  statusRow_.set_halign(compact_ ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
  statusDot_.set_valign(Gtk::ALIGN_CENTER);
  statusRow_.pack_start(statusDot_, Gtk::PACK_SHRINK);
  statusLabel_.get_style_context()->add_class("vx-status-label");
  statusLabel_.set_xalign(0);
  statusLabel_.set_line_wrap(true);
  // Wraps within the sidebar's fixed width instead of widening it.
  statusLabel_.set_max_width_chars(12);
  version_.get_style_context()->add_class("vx-version");
  version_.set_xalign(0);
  version_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Caps the natural width, so a long version text is cut with an ellipsis instead of asking for a
  // wider column.
  version_.set_max_width_chars(1);
  version_.set_margin_start(16);
  version_.set_margin_bottom(14);
  if (!compact_) statusRow_.pack_start(statusLabel_, Gtk::PACK_EXPAND_WIDGET);
  footer_.pack_start(statusRow_, Gtk::PACK_SHRINK);
  if (!compact_) footer_.pack_start(version_, Gtk::PACK_SHRINK);
  pack_end(footer_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

void ShellSidebar::update(const Model& model) {
  rebuildPages(model.pages);
  // The item count equals the page count from here on, so one index fits both lists. A selected
  // value that matches no page, such as -1, leaves every item unselected.
  for (std::size_t i = 0; i < pageItems_.size(); ++i) {
    pageItems_[i]->setLabel(model.pages[i].label);
    pageItems_[i]->setSelected(static_cast<int>(i) == model.selected);
  }
  rebuildSessions(model.sessions);
  for (std::size_t i = 0; i < sessionItems_.size(); ++i) {
    sessionItems_[i]->setLabel(model.sessions[i].label);
    sessionItems_[i]->setOnline(model.sessions[i].connected);
  }
  // The capitals heading of the session list, wide sidebar only.
  heading_.set_text(Glib::ustring(model.sessionsHeading).uppercase());
  heading_.set_visible(!compact_ && !model.sessions.empty());
  // Without a heading, the compact strip needs this gap to set the sessions apart from the pages.
  sessions_.set_margin_top(compact_ && !model.sessions.empty() ? 10 : 0);

  statusDot_.setOnline(model.status.online);
  statusLabel_.set_text(model.status.label);
  version_.set_text(model.versionText);
  // The compact strip has no room for the text; screen readers and the
  // pointer still get it.
  statusDot_.set_tooltip_text(compact_ ? model.status.label : "");
  if (!compact_) statusDot_.set_has_tooltip(false);
}

// Only the number of pages is compared: with the same count the widgets are kept and update()
// rewrites their labels and selection.
void ShellSidebar::rebuildPages(const std::vector<Page>& pages) {
  if (pageItems_.size() == pages.size()) return;
  // The box only displays the items while pageItems_ owns them, so each is detached before clear()
  // destroys it.
  for (auto& item : pageItems_) items_.remove(*item);
  pageItems_.clear();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    int index = static_cast<int>(i);
    auto item = std::make_unique<ShellSideItem>(pages[i].icon, pages[i].label, compact_, [this, index] {
      if (onSelect_) onSelect_(index);
    });
    items_.pack_start(*item, Gtk::PACK_SHRINK);
    // The constructor's show_all() has already run, so a widget added later must be shown on its
    // own.
    item->show();
    pageItems_.push_back(std::move(item));
  }
}

// Rows are matched by engine address and order: going from A, B to B, A remakes them, while a new
// label or connection state does not. The stored raw pointers are only compared, never
// dereferenced.
void ShellSidebar::rebuildSessions(const std::vector<Session>& sessions) {
  std::vector<const SessionEngine*> keys;
  for (const auto& s : sessions) keys.push_back(s.engine.get());
  if (keys == shownSessions_) return;
  shownSessions_ = keys;
  for (auto& item : sessionItems_) sessions_.remove(*item);
  sessionItems_.clear();
  for (const auto& s : sessions) {
    // A strong pointer here would let a row keep its session alive. With a weak one, a click after
    // the session is gone does nothing.
    std::weak_ptr<SessionEngine> weak = s.engine;
    auto item = std::make_unique<ShellSideItem>(
        VxIconKind::monitor, s.label, compact_,
        [this, weak] {
          if (auto e = weak.lock(); e && onOpenSession_) onOpenSession_(e);
        },
        true);
    sessions_.pack_start(*item, Gtk::PACK_SHRINK);
    item->show();
    sessionItems_.push_back(std::move(item));
  }
}

}  // namespace vx
