// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/session/chat_panel.h"

#include <algorithm>

#include <glibmm/main.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"
#include "base/scheduler.h"
#include "base/text.h"

namespace vx {

namespace k = L10nKey;

ChatPanel::ChatPanel(std::shared_ptr<SessionEngine> engine, const L10n& l10n)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), engine_(std::move(engine)), title_(l10n[k::sessionToolChat]) {
  set_name("vx-chat-panel");
  get_style_context()->add_class("vx-chat-panel");
  property_margin() = 12;
  title_.get_style_context()->add_class("vx-title-medium");
  title_.set_xalign(0);
  pack_start(title_, Gtk::PACK_SHRINK);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  list_.set_valign(Gtk::ALIGN_START);
  scroller_.add(list_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  input_.get_style_context()->add_class("vx-input");
  input_.get_style_context()->add_class("vx-dense");
  input_.set_placeholder_text(l10n[k::sessionChatHint]);
  input_.set_hexpand(true);
  input_.signal_activate().connect([this] { send(); });
  sendButton_.set_relief(Gtk::RELIEF_NONE);
  sendButton_.get_style_context()->add_class("vx-icon-button");
  sendButton_.set_tooltip_text(l10n[k::sessionChatSend]);
  sendButton_.get_accessible()->set_name(l10n[k::sessionChatSend]);
  sendButton_.add(sendIcon_);
  sendButton_.signal_clicked().connect([this] { send(); });
  inputRow_.pack_start(input_, Gtk::PACK_EXPAND_WIDGET);
  inputRow_.pack_start(sendButton_, Gtk::PACK_SHRINK);
  pack_start(inputRow_, Gtk::PACK_SHRINK);
  show_all();
  // Notifications cover later changes; the direct call after this draws the messages that were
  // there before the panel opened.
  changes_ = engine_->observe([this] { refresh(); });
  refresh();
}

ChatPanel::~ChatPanel() { changes_.cancel(); }

void ChatPanel::refresh() {
  const auto& messages = engine_->chatMessages();
  const std::int64_t dropped = engine_->chatDropped();
  const std::int64_t end = dropped + static_cast<std::int64_t>(messages.size());
  if (end < shownEnd_) {
    for (auto& row : rows_) list_.remove(*row);
    rows_.clear();
    bubbles_.clear();
    shownEnd_ = 0;
  }
  for (std::int64_t g = std::max(shownEnd_, dropped); g < end; ++g) {
    const auto& m = messages[static_cast<std::size_t>(g - dropped)];
    auto bubble = std::make_unique<Gtk::Label>(m.text);
    bubble->set_line_wrap(true);
    bubble->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    bubble->set_max_width_chars(30);
    bubble->set_xalign(0);
    bubble->set_selectable(true);
    bubble->set_can_focus(false);
    bubble->get_style_context()->add_class("vx-chat-bubble");
    bubble->get_style_context()->add_class(m.mine ? "vx-mine" : "vx-theirs");
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    bubble->set_halign(m.mine ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    bubble->set_size_request(-1, -1);
    row->pack_start(*bubble, Gtk::PACK_EXPAND_WIDGET);
    row->show_all();
    list_.pack_start(*row, Gtk::PACK_SHRINK);
    bubbles_.push_back(std::move(bubble));
    rows_.push_back(std::move(row));
  }
  shownEnd_ = end;
  while (rows_.size() > messages.size()) {
    list_.remove(*rows_.front());
    rows_.pop_front();
    bubbles_.pop_front();
  }
}

void ChatPanel::send() {
  const std::string message = text::trimSpace(input_.get_text().raw());
  if (message.empty()) return;
  engine_->sendChat(message);
  input_.set_text("");
  // After the next frame, when the new bubble has its size: jump to the end.
  auto alive = lifetime_.token();
  currentScheduler()->post([this, alive] {
    if (!alive.alive()) return;
    auto adj = scroller_.get_vadjustment();
    // The largest scroll value is the content height less the visible height: 1000 of content in a
    // 400 page scrolls to 600.
    adj->set_value(adj->get_upper() - adj->get_page_size());
  });
}

}  // namespace vx
