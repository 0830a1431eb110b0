// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/settings_screen.h"

#include <gtkmm/viewport.h>

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

namespace vx {

SettingsScreen::SettingsScreen(std::shared_ptr<AppController> controller, LocaleState& locale, std::string zoneId)
    : context_(controller, locale, *this),
      profile_(context_),
      account_(context_),
      security_(context_),
      background_(context_),
      server_(context_),
      log_(context_, std::move(zoneId)),
      about_(context_) {
  set_name("vx-settings-page");
  get_style_context()->add_class("vx-page");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.get_style_context()->add_class("vx-page");
  column_.property_margin() = 24;
  title_.get_style_context()->add_class("vx-headline-small");
  title_.set_xalign(0);
  column_.pack_start(title_, false, false);
  for (SettingsCard* card :
       std::initializer_list<SettingsCard*>{&profile_, &account_, &security_, &background_, &server_, &log_, &about_}) {
    column_.pack_start(*card, false, false);
  }
  add(column_);
  // A box scrolls inside a viewport GTK adds: flat, on the page colour.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    viewport->get_style_context()->add_class("vx-page");
  }
  show_all();
  controllerSub_ = controller->observe([this] { refresh(); });
  localeSub_ = locale.observe([this] { refresh(); });
  refresh();
}

void SettingsScreen::refresh() {
  title_.set_text(context_.l10n()[L10nKey::navSettings]);
  for (SettingsCard* card :
       std::initializer_list<SettingsCard*>{&profile_, &account_, &security_, &background_, &server_, &log_, &about_}) {
    card->refresh();
  }
}

}  // namespace vx
