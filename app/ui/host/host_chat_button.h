// SPDX-License-Identifier: GPL-3.0-or-later
// HostChatButton: the helped person's way into a hosted session's chat, a
// white compact button "Chat" that shows how many of the supporter's
// messages are not read yet ("Chat (2)", its tooltip the latest of them).
// It follows its session; what a click does is the owner's. Main thread
// only.
#pragma once

#include <gtkmm/button.h>

#include <memory>

#include "base/stream.h"

namespace vx {

class L10n;
class SessionEngine;

class HostChatButton : public Gtk::Button {
 public:
  HostChatButton(std::shared_ptr<SessionEngine> engine, const L10n& l10n);
  ~HostChatButton() override;

  // "Chat", or "Chat (n)" with n unread messages.
  static std::string labelFor(const L10n& l10n, std::int64_t unread);

 private:
  void refresh();

  std::shared_ptr<SessionEngine> engine_;
  const L10n& l10n_;
  Subscription changes_;
};

}  // namespace vx
