/*
 * Shows three settings and passes each edit through change() to the controller, while controller
 * and locale notifications run refresh() to bring the widgets up to date. Setting a widget from
 * code fires the same signal as a user's choice, so refresh() raises refreshing_ and change()
 * returns at once while it is set. Without that flag, displaying a value could write it back.
 */
#include "app/ui/shell/settings_page.h"

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"

namespace vx {

namespace k = L10nKey;

SettingsPage::SettingsPage(std::shared_ptr<AppController> controller, LocaleState& locale)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      controller_(std::move(controller)),
      locale_(locale),
      profileCard_(profile_, VxCard::Options{.title = locale.l10n()[k::profile]}),
      securityCard_(security_, VxCard::Options{.title = locale.l10n()[k::security]}) {
  set_name("vx-settings-page");
  get_style_context()->add_class("vx-page");
  set_margin_start(24);
  set_margin_end(24);
  set_margin_top(24);
  set_margin_bottom(24);
  title_.get_style_context()->add_class("vx-page-title");
  title_.set_xalign(0);
  for (auto* caption : {&languageCaption_, &themeCaption_}) {
    caption->get_style_context()->add_class("vx-input-label");
    caption->set_xalign(0);
  }
  profile_.pack_start(languageCaption_, Gtk::PACK_SHRINK);
  profile_.pack_start(language_, Gtk::PACK_SHRINK);
  profile_.pack_start(themeCaption_, Gtk::PACK_SHRINK);
  profile_.pack_start(theme_, Gtk::PACK_SHRINK);
  incomingCaption_.set_xalign(0);
  incomingCaption_.set_line_wrap(true);
  incoming_.set_valign(Gtk::ALIGN_CENTER);
  security_.pack_start(incomingCaption_, Gtk::PACK_EXPAND_WIDGET);
  security_.pack_end(incoming_, Gtk::PACK_SHRINK);
  pack_start(title_, Gtk::PACK_SHRINK);
  pack_start(profileCard_, Gtk::PACK_SHRINK);
  pack_start(securityCard_, Gtk::PACK_SHRINK);

  language_.signal_changed().connect([this] {
    auto id = language_.get_active_id();
    // The id is empty when no entry is active, as after remove_all(), and that must not be stored
    // as a locale.
    if (!id.empty()) change([id](AppSettings& s) { s.locale = id; });
  });
  theme_.signal_changed().connect([this] {
    auto id = theme_.get_active_id();
    if (!id.empty()) change([id](AppSettings& s) { s.themeMode = id; });
  });
  incoming_.property_active().signal_changed().connect([this] {
    bool on = incoming_.get_active();
    change([on](AppSettings& s) { s.acceptsIncoming = on; });
  });
  show_all();
  controllerSub_ = controller_->observe([this] { refresh(); });
  localeSub_ = locale_.observe([this] { refresh(); });
  refresh();
}

// Applies the edit to a copy of the current settings, so the other fields keep their values. If
// the result is equal, for example "dark" chosen when themeMode is already "dark", no update is
// started.
void SettingsPage::change(const std::function<void(AppSettings&)>& edit) {
  if (refreshing_) return;
  AppSettings next = controller_->settings().copyWith(edit);
  if (next == controller_->settings()) return;
  spawn(controller_->updateSettings(std::move(next)), "settings update failed: ");
}

void SettingsPage::refresh() {
  // Must be set before the first widget is changed and cleared after the last: GTK emits the
  // change signals synchronously, inside the calls below.
  refreshing_ = true;
  const L10n& l10n = locale_.l10n();
  const AppSettings& s = controller_->settings();
  title_.set_text(l10n[k::navSettings]);
  profileCard_.setTitle(l10n[k::profile]);
  securityCard_.setTitle(l10n[k::security]);
  languageCaption_.set_text(l10n[k::language]);
  themeCaption_.set_text(l10n[k::theme]);
  incomingCaption_.set_text(l10n[k::acceptIncomingSwitch]);
  // The entries' texts change with the language: refill then, and only then.
  if (filledFor_ != l10n.localeName()) {
    filledFor_ = std::string(l10n.localeName());
    // Emptying the lists also drops their selection, which is why the active ids are set again
    // after this block on each refresh.
    language_.remove_all();
    language_.append("fr", "Français");
    language_.append("en", "English");
    theme_.remove_all();
    theme_.append("system", l10n[k::themeSystem]);
    theme_.append("light", l10n[k::themeLight]);
    theme_.append("dark", l10n[k::themeDark]);
  }
  // Any locale but "en" is shown as French: a stored "de" would select "fr" here while the setting
  // itself stays "de".
  language_.set_active_id(s.locale == "en" ? "en" : "fr");
  // set_active_id() returns false when no entry has the id, so a themeMode outside the three
  // entries is shown as "system" without being changed.
  if (!theme_.set_active_id(s.themeMode)) theme_.set_active_id("system");
  incoming_.set_active(s.acceptsIncoming);
  refreshing_ = false;
}

}  // namespace vx
