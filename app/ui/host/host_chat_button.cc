// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/host/host_chat_button.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"
#include "app/services/session/session_engine.h"

namespace vx {

namespace k = L10nKey;

// Keeps a button's label and tooltip in step with one session's unread chat, refreshing once at
// construction and then on each change the session reports, until the destructor cancels the
// subscription whose callback holds a bare this.
HostChatButton::HostChatButton(std::shared_ptr<SessionEngine> engine, const L10n& l10n)
    : engine_(std::move(engine)), l10n_(l10n) {
  set_name("vx-host-chat");
  get_style_context()->add_class("vx-white-button");
  set_valign(Gtk::ALIGN_CENTER);
  changes_ = engine_->observe([this] { refresh(); });
  refresh();
}

HostChatButton::~HostChatButton() { changes_.cancel(); }

std::string HostChatButton::labelFor(const L10n& l10n, std::int64_t unread) {
  if (unread <= 0) return l10n[k::hostChat];
  return l10n[k::hostChat] + " (" + std::to_string(unread) + ")";
}

void HostChatButton::refresh() {
  const std::int64_t unread = engine_->unreadChat();
  const std::string label = labelFor(l10n_, unread);
  if (get_label() != label) set_label(label);
  std::string latest;
  if (unread > 0) {
    // Searches from the newest message back, so a reply written here after the supporter's last
    // message doesn't hide it. If nothing is found, the tooltip falls back to the label.
    for (auto it = engine_->chatMessages().rbegin(); it != engine_->chatMessages().rend(); ++it)
      if (!it->mine) {
        latest = it->text;
        break;
      }
  }
  const std::string tip = latest.empty() ? label : latest;
  if (get_tooltip_text() != tip) set_tooltip_text(tip);
}

}  // namespace vx
