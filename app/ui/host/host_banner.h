// SPDX-License-Identifier: GPL-3.0-or-later
// HostBanner: the brand-blue strip above the pages while someone views or
// controls this device: who, viewing or controlling, a white dot while
// they record (its tooltip says so in words, and a snack tells when the
// recording starts and stops), the time so far, and a white "Stop" that
// ends this session. It follows its session. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>

#include "app/services/session/session_event.h"
#include "app/ui/common/vx_icon.h"
#include "app/ui/host/host_session_actions.h"
#include "base/lifetime.h"
#include "base/stream.h"
#include "base/timer.h"

namespace vx {

class L10n;
class SessionEngine;

class HostBanner : public Gtk::Box {
 public:
  HostBanner(std::shared_ptr<SessionEngine> engine, std::shared_ptr<HostSessionActions> actions, const L10n& l10n);
  ~HostBanner() override;

  const std::shared_ptr<SessionEngine>& engine() const { return engine_; }
  Gtk::Label& message() { return message_; }
  Gtk::Label& elapsed() { return elapsed_; }
  Gtk::Button& stopButton() { return stop_; }
  VxIcon& recordDot() { return recordDot_; }

 private:
  void refresh();
  void onEvent(SessionEvent event);

  std::shared_ptr<SessionEngine> engine_;
  std::shared_ptr<HostSessionActions> actions_;
  const L10n& l10n_;
  VxIcon eye_{VxIconKind::eye, 16};
  Gtk::Label message_;
  VxIcon recordDot_{VxIconKind::record, 12};
  Gtk::Label elapsed_;
  Gtk::Button stop_;
  bool stopping_ = false;
  Subscription changes_;
  Subscription events_;
  Timer clock_;  // the time so far moves on between the engine's changes
  Lifetime lifetime_;
};

}  // namespace vx
