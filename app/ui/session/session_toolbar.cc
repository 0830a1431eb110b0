// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/session_toolbar.h"

#include "base/scheduler.h"

namespace vx {

namespace {

// Compares every field a button displays or acts on; a field left out here would let a stale
// button stay.
bool sameTools(const std::vector<SessionTool>& a, const std::vector<SessionTool>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].command != b[i].command || a[i].icon != b[i].icon || a[i].label != b[i].label ||
        a[i].active != b[i].active || a[i].badge != b[i].badge)
      return false;
  }
  return true;
}

std::unique_ptr<SessionToolButton> makeMore(const std::string& label, std::function<void()> action) {
  return std::make_unique<SessionToolButton>(SessionTool{SessionCommand::actions, VxIconKind::plus, label},
                                             std::move(action));
}

}  // namespace

SessionToolbar::SessionToolbar(OnTool onTool, std::function<void()> onEnd, OnMore onMore)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10),
      onTool_(std::move(onTool)),
      onMore_(std::move(onMore)),
      more_(makeMore("More",
                     [this] {
                       if (onMore_) onMore_(overflow());
                     })),
      row_(*more_),
      end_("", std::move(onEnd), true) {
  set_name("vx-session-toolbar");
  get_style_context()->add_class("vx-session-toolbar");
  chip_.get_style_context()->add_class("vx-session-chip");
  chip_.set_valign(Gtk::ALIGN_CENTER);
  dot_.set_valign(Gtk::ALIGN_CENTER);
  status_.get_style_context()->add_class("vx-session-chip-text");
  chip_.pack_start(dot_, Gtk::PACK_SHRINK);
  chip_.pack_start(status_, Gtk::PACK_SHRINK);
  pack_start(chip_, Gtk::PACK_SHRINK);

  row_.set_valign(Gtk::ALIGN_CENTER);
  row_.set_hexpand(true);
  more_->get_style_context()->add_class("vx-session-more");
  title_.get_style_context()->add_class("vx-session-title");
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_xalign(0);
  title_.set_hexpand(true);
  pack_start(row_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  end_.set_valign(Gtk::ALIGN_CENTER);
  pack_end(end_, Gtk::PACK_SHRINK);
  show_all();
  // Hidden ones stay hidden when a parent shows everything: an empty title
  // shown beside the tools took half the width.
  title_.hide();
  title_.set_no_show_all(true);
  row_.set_no_show_all(true);
}

void SessionToolbar::setMoreLabel(const std::string& label) { more_->setLabel(label); }

std::vector<SessionTool> SessionToolbar::overflow() const {
  const std::size_t shown = row_.shownCount();
  if (shown >= shown_.size()) return {};
  return std::vector<SessionTool>(shown_.begin() + static_cast<std::ptrdiff_t>(shown), shown_.end());
}

void SessionToolbar::setStatus(bool connected, const std::string& text) {
  dot_.setOnline(connected);
  if (text != statusText_) {
    statusText_ = text;
    status_.set_text(text);
  }
}

void SessionToolbar::setTools(const std::vector<SessionTool>& tools) {
  if (titleMode_) {
    titleMode_ = false;
    title_.hide();
    row_.show();
  } else if (sameTools(tools, shown_) && !buttons_.empty()) {
    return;
  }
  shown_ = tools;
  // The button being clicked may be among those replaced: it goes after
  // its click handler returns.
  for (auto& b : buttons_) {
    row_.remove(*b);
    currentScheduler()->post([old = std::shared_ptr<SessionToolButton>(std::move(b))] {});
  }
  buttons_.clear();
  for (const auto& t : tools) {
    const SessionCommand c = t.command;
    buttons_.push_back(std::make_unique<SessionToolButton>(t, [this, c] { onTool_(c); }));
    row_.add(*buttons_.back());
  }
}

void SessionToolbar::setTitle(const std::string& title) {
  if (title_.get_text() != title) title_.set_text(title);
  if (!titleMode_) {
    titleMode_ = true;
    row_.hide();
    title_.show();
  }
}

void SessionToolbar::setEndLabel(const std::string& label) {
  if (end_.label() != label) end_.setLabel(label);
}

// The pointer is valid until setTools next replaces the buttons. They are kept in title mode, so
// they can be found then too; a command without a button gives null.
SessionToolButton* SessionToolbar::button(SessionCommand command) const {
  for (const auto& b : buttons_)
    if (b->command() == command) return b.get();
  return nullptr;
}

}  // namespace vx
