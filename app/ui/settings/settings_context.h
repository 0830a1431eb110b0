// SPDX-License-Identifier: GPL-3.0-or-later
// SettingsContext: what every card of the settings screen works with: the
// controller, the current language, the window dialogs and snack bars go
// over, and the one way a card changes a setting (a copy of the current
// settings in which only that field changes, through updateSettings).
// Main thread only.
#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "app/l10n/locale_state.h"
#include "app/models/app_settings.h"
#include "app/ui/util/service_error_text.h"

namespace vx {

class AppController;
class VxSwitchRow;

class SettingsContext {
 public:
  SettingsContext(std::shared_ptr<AppController> controller, LocaleState& locale, Gtk::Widget& screen);

  AppController& controller() const { return *controller_; }
  const std::shared_ptr<AppController>& controllerPtr() const { return controller_; }
  LocaleState& locale() const { return locale_; }
  const L10n& l10n() const { return locale_.l10n(); }
  // The window the screen is in, or nullptr while it is in none.
  Gtk::Window* window() const;

  // Applies `edit` to a copy of the current settings and hands it to the
  // controller, unless it changes nothing.
  void change(const std::function<void(AppSettings&)>& edit) const;
  // A switch's callback that writes one on/off setting.
  std::function<void(bool)> writes(bool AppSettings::* field) const;
  // A short message at the bottom of the window.
  void snack(const std::string& text) const;
  // What a failed account action shows, in the user's language
  // (accountErrorText).
  std::string errorText(const std::exception_ptr& error) const;

 private:
  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  Gtk::Widget& screen_;
};

// One switch bound to one on/off setting: its texts by key (an empty
// subtitle key: none) and its field.
struct SettingSwitch {
  VxSwitchRow* row;
  std::string_view title;
  std::string_view subtitle;
  bool AppSettings::* field;
};
// Redraws the switches' texts and values.
void refreshSwitches(std::initializer_list<SettingSwitch> switches, const L10n& l10n, const AppSettings& settings);

}  // namespace vx
