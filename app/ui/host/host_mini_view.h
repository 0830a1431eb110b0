// SPDX-License-Identifier: GPL-3.0-or-later
// HostMiniView: the whole window in compact host mode (480x96, brand
// blue): the featured session (the first one controlling, else the first)
// with who and how, its ID, the time so far and how many others are
// connected, and its security fingerprint; a white dot while it is
// recorded; Expand, which gives the normal window back; "Chat" (with the
// unread count), which gives the normal window back with the chat open;
// and "Stop", which ends every session listed when it
// was pressed. Dragging anywhere else moves the window. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "app/ui/common/vx_icon.h"
#include "app/ui/host/host_chat_button.h"
#include "app/ui/host/host_session_actions.h"
#include "base/stream.h"
#include "base/timer.h"

namespace vx {

class L10n;
class SessionEngine;

class HostMiniView : public Gtk::EventBox {
 public:
  HostMiniView(std::vector<std::shared_ptr<SessionEngine>> sessions, std::shared_ptr<HostSessionActions> actions,
               const L10n& l10n);
  ~HostMiniView() override;

  // The first session with control, else the first.
  static std::shared_ptr<SessionEngine> featured(const std::vector<std::shared_ptr<SessionEngine>>& sessions);

  Gtk::Label& title() { return title_; }
  Gtk::Label& details() { return details_; }
  Gtk::Label& fingerprint() { return fingerprint_; }
  // Without a featured session: none.
  HostChatButton* chatButton() { return chat_.get(); }
  Gtk::Button& stopButton() { return stop_; }

 protected:
  bool on_button_press_event(GdkEventButton* event) override;

 private:
  void refresh();
  static Task<void> stopAll(std::vector<std::shared_ptr<SessionEngine>> sessions,
                            std::shared_ptr<HostSessionActions> actions);

  std::vector<std::shared_ptr<SessionEngine>> sessions_;
  std::shared_ptr<SessionEngine> featured_;
  std::shared_ptr<HostSessionActions> actions_;
  const L10n& l10n_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  VxIcon icon_;
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_;
  Gtk::Label details_;
  Gtk::Label fingerprint_;
  VxIcon recordDot_{VxIconKind::record, 12};
  Gtk::Button expand_;
  VxIcon expandIcon_{VxIconKind::expand, 16};
  std::unique_ptr<HostChatButton> chat_;
  Gtk::Button stop_;
  bool stopping_ = false;
  Subscription changes_;
  Timer clock_;
};

}  // namespace vx
