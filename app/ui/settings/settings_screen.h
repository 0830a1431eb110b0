// SPDX-License-Identifier: GPL-3.0-or-later
// SettingsScreen: the settings page: the title and, in one scrolling
// column, the Profile, Account, Security, Background and startup,
// Connection log and About cards. Every card redraws whenever the
// controller notifies or the language changes. Main thread only.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "app/l10n/locale_state.h"
#include "app/ui/settings/about_card.h"
#include "app/ui/settings/account_card.h"
#include "app/ui/settings/background_card.h"
#include "app/ui/settings/connection_log_card.h"
#include "app/ui/settings/profile_card.h"
#include "app/ui/settings/security_card.h"
#include "app/ui/settings/server_card.h"
#include "app/ui/settings/settings_column.h"
#include "app/ui/settings/settings_context.h"
#include "base/stream.h"

namespace vx {

class AppController;

class SettingsScreen : public Gtk::ScrolledWindow {
 public:
  // zoneId: the time zone of the connection log's times (empty: local).
  SettingsScreen(std::shared_ptr<AppController> controller, LocaleState& locale, std::string zoneId = {});

  Gtk::Label& title() { return title_; }
  ProfileCard& profile() { return profile_; }
  AccountCard& account() { return account_; }
  SecurityCard& security() { return security_; }
  BackgroundCard& background() { return background_; }
  ServerCard& server() { return server_; }
  ConnectionLogCard& connectionLog() { return log_; }
  AboutCard& about() { return about_; }
  SettingsColumn& column() { return column_; }

 private:
  void refresh();

  SettingsContext context_;
  SettingsColumn column_;
  Gtk::Label title_;
  ProfileCard profile_;
  AccountCard account_;
  SecurityCard security_;
  BackgroundCard background_;
  ServerCard server_;
  ConnectionLogCard log_;
  AboutCard about_;
  Subscription controllerSub_;
  Subscription localeSub_;
};

}  // namespace vx
