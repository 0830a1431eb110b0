// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/settings_context.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_presentation.h"
#include "app/ui/common/vx_switch_row.h"
#include "app/ui/util/service_error_text.h"

namespace vx {

SettingsContext::SettingsContext(std::shared_ptr<AppController> controller, LocaleState& locale, Gtk::Widget& screen)
    : controller_(std::move(controller)), locale_(locale), screen_(screen) {}

Gtk::Window* SettingsContext::window() const {
  Gtk::Widget* top = screen_.get_toplevel();
  // get_toplevel returns the topmost ancestor, or the widget itself, even when that is no window,
  // hence the extra test.
  if (!top || !top->get_is_toplevel()) return nullptr;
  return dynamic_cast<Gtk::Window*>(top);
}

void SettingsContext::change(const std::function<void(AppSettings&)>& edit) const {
  AppSettings next = controller_->settings().copyWith(edit);
  // Setting a switch to the value already stored ends here, so a redraw that triggers its callback
  // starts no update.
  if (next == controller_->settings()) return;
  spawn(controller_->updateSettings(std::move(next)), "settings update failed: ");
}

std::function<void(bool)> SettingsContext::writes(bool AppSettings::* field) const {
  // The callback keeps this pointer, so it must not be called after the context is gone.
  return [this, field](bool on) { change([field, on](AppSettings& s) { s.*field = on; }); };
}

void refreshSwitches(std::initializer_list<SettingSwitch> switches, const L10n& l10n, const AppSettings& settings) {
  for (const auto& sw : switches) {
    sw.row->setTitle(l10n[sw.title]);
    sw.row->setSubtitle(sw.subtitle.empty() ? std::string() : l10n[sw.subtitle]);
    sw.row->setActive(settings.*sw.field);
  }
}

void SettingsContext::snack(const std::string& text) const {
  if (auto* w = window()) showVxSnack(*w, text);
}

std::string SettingsContext::errorText(const std::exception_ptr& error) const {
  return accountErrorText(error, l10n());
}

}  // namespace vx
