// SettingsPage: the settings in their simplest form: the language ("fr"
// Français, "en" English), the theme (system, light, dark) and whether
// incoming connections are accepted, each change going through the
// controller's updateSettings. It follows the controller and the language;
// showing the current values never writes them back. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <functional>
#include <memory>
#include <string>

#include "app/core/stream.h"
#include "app/l10n/locale_state.h"
#include "app/models/app_settings.h"
#include "app/ui/common/vx_card.h"

namespace vx {

class AppController;

class SettingsPage : public Gtk::Box {
 public:
  SettingsPage(std::shared_ptr<AppController> controller, LocaleState& locale);

  Gtk::Label& title() { return title_; }
  Gtk::ComboBoxText& languageChoice() { return language_; }
  Gtk::ComboBoxText& themeChoice() { return theme_; }
  Gtk::Switch& incomingSwitch() { return incoming_; }

 private:
  void refresh();
  void change(const std::function<void(AppSettings&)>& edit);

  std::shared_ptr<AppController> controller_;
  LocaleState& locale_;
  Gtk::Label title_;
  Gtk::Box profile_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Label languageCaption_;
  Gtk::ComboBoxText language_;
  Gtk::Label themeCaption_;
  Gtk::ComboBoxText theme_;
  VxCard profileCard_;
  Gtk::Box security_{Gtk::ORIENTATION_HORIZONTAL, 10};
  Gtk::Label incomingCaption_;
  Gtk::Switch incoming_;
  VxCard securityCard_;
  bool refreshing_ = false;
  std::string filledFor_;
  Subscription controllerSub_;
  Subscription localeSub_;
};

}  // namespace vx
