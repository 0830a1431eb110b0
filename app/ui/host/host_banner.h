// SPDX-License-Identifier: GPL-3.0-or-later
// HostBanner: the brand-blue strip above the pages while someone views or
// controls this device: who, viewing or controlling, a white dot while
// they record (its tooltip says so in words, and a snack tells when the
// recording starts and stops), the security fingerprint to compare with the
// supporter's, the time so far, a white "Chat" (with the unread count) that
// opens the session's chat under it, and a white "Stop" that ends this
// session. It follows its session. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <memory>

#include "app/services/session/session_event.h"
#include "app/ui/common/vx_icon.h"
#include "app/ui/host/host_chat_button.h"
#include "app/ui/host/host_session_actions.h"
#include "base/lifetime.h"
#include "base/stream.h"
#include "base/timer.h"

namespace vx {

class ChatPanel;
class L10n;
class SessionEngine;

class HostBanner : public Gtk::Box {
 public:
  HostBanner(std::shared_ptr<SessionEngine> engine, std::shared_ptr<HostSessionActions> actions, const L10n& l10n);
  ~HostBanner() override;

  static constexpr int kChatWidth = 340;
  static constexpr int kChatHeight = 380;

  const std::shared_ptr<SessionEngine>& engine() const { return engine_; }
  Gtk::Label& message() { return message_; }
  Gtk::Label& elapsed() { return elapsed_; }
  Gtk::Label& fingerprint() { return fingerprint_; }
  Gtk::Button& chatButton() { return chat_; }
  Gtk::Popover& chatPopover() { return chatPopover_; }
  Gtk::Button& stopButton() { return stop_; }
  VxIcon& recordDot() { return recordDot_; }
  // Opens the chat under the Chat button and marks it read.
  void openChat();

 private:
  void refresh();
  void onEvent(SessionEvent event);

  std::shared_ptr<SessionEngine> engine_;
  std::shared_ptr<HostSessionActions> actions_;
  const L10n& l10n_;
  VxIcon eye_{VxIconKind::eye, 16};
  Gtk::Label message_;
  VxIcon recordDot_{VxIconKind::record, 12};
  Gtk::Label fingerprintCaption_;
  Gtk::Label fingerprint_;
  Gtk::Label elapsed_;
  HostChatButton chat_;
  Gtk::Popover chatPopover_;
  std::unique_ptr<ChatPanel> chatPanel_;
  Gtk::Button stop_;
  bool stopping_ = false;
  Subscription changes_;
  Subscription events_;
  Timer clock_;  // the time so far moves on between the engine's changes
  Lifetime lifetime_;
};

}  // namespace vx
