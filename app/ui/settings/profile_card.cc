// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/settings/profile_card.h"

#include <glib.h>

#include "app/l10n/l10n_keys.h"
#include "app/state/app_controller.h"
#include "app/ui/util/text_utils.h"

namespace vx {

namespace k = L10nKey;

namespace {

// Takes the first whole UTF-8 character, so "élan" gives "É". The word must not be empty; for a
// word of one character GLib returns null and the whole word is used.
std::string upperFirst(std::string_view word) {
  const char* end = g_utf8_find_next_char(word.data(), word.data() + word.size());
  const std::size_t n = end ? static_cast<std::size_t>(end - word.data()) : word.size();
  gchar* up = g_utf8_strup(word.data(), static_cast<gssize>(n));
  std::string out(up);
  g_free(up);
  return out;
}

}  // namespace

// Only the first two words count: "living room pc" gives "LR", "laptop" gives "L" and blank text
// gives "?".
std::string ProfileCard::initialsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && g_ascii_isspace(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !g_ascii_isspace(text[i])) ++i;
    // Trailing spaces end the scan with an empty word, which is dropped here.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  if (words.empty()) return "?";
  if (words.size() == 1) return upperFirst(words[0]);
  return upperFirst(words[0]) + upperFirst(words[1]);
}

ProfileCard::ProfileCard(const SettingsContext& context)
    : SettingsCard(context), card_(body_, VxCard::Options{.title = context.l10n()[k::profile]}) {
  set_name("vx-profile-card");
  avatar_.set_valign(Gtk::ALIGN_END);
  nameRow_.pack_start(avatar_, false, false);
  nameRow_.pack_start(name_, true, true);
  // Set before the handlers are connected, so it triggers none of them; the avatar gets its
  // initials in refresh().
  name_.setText(ctx_.controller().settings().displayName);
  name_.entry().signal_changed().connect([this] { updateAvatar(); });
  name_.entry().signal_activate().connect([this] { commitName(); });
  name_.entry().signal_focus_out_event().connect([this](GdkEventFocus*) {
    commitName();
    return false;
  });
  for (auto* caption : {&languageCaption_, &themeCaption_}) {
    caption->get_style_context()->add_class("vx-input-label");
    caption->set_xalign(0);
  }
  for (auto* choice : {&language_, &theme_}) choice->get_style_context()->add_class("vx-choice");
  languageBox_.pack_start(languageCaption_, false, false);
  languageBox_.pack_start(language_, false, false);
  themeBox_.pack_start(themeCaption_, false, false);
  themeBox_.pack_start(theme_, false, false);
  choices_.set_homogeneous(true);
  choices_.pack_start(languageBox_, true, true);
  choices_.pack_start(themeBox_, true, true);
  body_.pack_start(nameRow_, false, false);
  body_.pack_start(choices_, false, false);

  language_.signal_changed().connect([this] {
    // Refilling or selecting in refresh() also emits this signal and must not write to the
    // settings.
    if (refreshing_) return;
    auto id = language_.get_active_id();
    if (!id.empty()) ctx_.change([id](AppSettings& s) { s.locale = id; });
  });
  theme_.signal_changed().connect([this] {
    if (refreshing_) return;
    auto id = theme_.get_active_id();
    if (!id.empty()) ctx_.change([id](AppSettings& s) { s.themeMode = id; });
  });
  pack_start(card_, false, false);
  show_all();
}

// A blank name is stored as an empty string; the avatar then uses the device name.
void ProfileCard::commitName() {
  std::string name = trimmed(name_.text());
  ctx_.change([&name](AppSettings& s) { s.displayName = name; });
}

void ProfileCard::updateAvatar() {
  std::string text = name_.text();
  if (trimmed(text).empty()) text = ctx_.controller().identity().deviceName();
  avatar_.setInitials(initialsOf(text));
}

// Leaves the text of the name field alone, so a refresh does not disturb typing.
void ProfileCard::refresh() {
  refreshing_ = true;
  const L10n& l10n = ctx_.l10n();
  const AppSettings& s = ctx_.controller().settings();
  card_.setTitle(l10n[k::profile]);
  name_.setLabel(l10n[k::displayName]);
  name_.setHint(ctx_.controller().identity().deviceName());
  languageCaption_.set_text(l10n[k::language]);
  themeCaption_.set_text(l10n[k::theme]);
  // The entries' texts change with the language: refill then, and only then.
  if (filledFor_ != l10n.localeName()) {
    filledFor_ = std::string(l10n.localeName());
    // Emptying the list also drops its selection, which is restored from the settings below.
    language_.remove_all();
    language_.append("fr", "Français");
    language_.append("en", "English");
    theme_.remove_all();
    theme_.append("system", l10n[k::themeSystem]);
    theme_.append("light", l10n[k::themeLight]);
    theme_.append("dark", l10n[k::themeDark]);
  }
  // A stored locale outside the list leaves nothing selected, whereas an unlisted theme shows as
  // "system"; neither fallback is written to the settings.
  if (!language_.set_active_id(s.locale)) language_.unset_active();
  if (!theme_.set_active_id(s.themeMode)) theme_.set_active_id("system");
  updateAvatar();
  // Cleared only after the last selection, whose signal must still be ignored.
  refreshing_ = false;
}

}  // namespace vx
