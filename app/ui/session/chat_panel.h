// SPDX-License-Identifier: GPL-3.0-or-later
// ChatPanel: the session's chat beside the remote view (or beside the
// floating control): the title, the messages as bubbles (this device's on
// the right in brand blue, the peer's on the left), and an input with a
// send button. Sending trims the text, sends nothing when it is empty,
// clears the input and then shows the end of the list; an arriving message
// does not scroll the list by itself. It shows what the session keeps (the
// newest messages): the oldest bubbles go as the session drops them. Main
// thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "app/ui/common/vx_icon.h"
#include "base/lifetime.h"
#include "base/stream.h"

namespace vx {

class L10n;
class SessionEngine;

class ChatPanel : public Gtk::Box {
 public:
  static constexpr int kBubbleWidth = 260;

  ChatPanel(std::shared_ptr<SessionEngine> engine, const L10n& l10n);
  ~ChatPanel() override;

  // Sends what the input holds, as the send button does.
  void send();
  Gtk::Entry& input() { return input_; }
  Gtk::Button& sendButton() { return sendButton_; }
  // The bubbles shown, oldest first.
  std::size_t bubbleCount() const { return bubbles_.size(); }
  const Gtk::Label& bubble(std::size_t i) const { return *bubbles_.at(i); }

 private:
  void refresh();

  std::shared_ptr<SessionEngine> engine_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 6};
  std::deque<std::unique_ptr<Gtk::Box>> rows_;
  std::deque<std::unique_ptr<Gtk::Label>> bubbles_;
  // The session's count of messages (dropped ones included) up to the
  // newest bubble.
  std::int64_t shownEnd_ = 0;
  Gtk::Box inputRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Entry input_;
  Gtk::Button sendButton_;
  VxIcon sendIcon_{VxIconKind::send, 18};
  Subscription changes_;
  Lifetime lifetime_;
};

}  // namespace vx
