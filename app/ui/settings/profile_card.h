// SPDX-License-Identifier: GPL-3.0-or-later
// ProfileCard: the avatar with the initials of the display name being typed
// (or of the device name), the display-name field (saved, trimmed, when
// editing is completed or submitted), and the language and theme choices.
// Main thread only.
#pragma once

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <string>
#include <string_view>

#include "app/ui/common/vx_avatar.h"
#include "app/ui/common/vx_card.h"
#include "app/ui/common/vx_text_field.h"
#include "app/ui/settings/settings_card.h"

namespace vx {

class ProfileCard : public SettingsCard {
 public:
  explicit ProfileCard(const SettingsContext& context);

  void refresh() override;

  // "?" for blank text, one upper-cased character for one word, the first
  // characters of the first two words for more.
  static std::string initialsOf(std::string_view text);

  VxAvatar& avatar() { return avatar_; }
  VxTextField& displayNameField() { return name_; }
  Gtk::ComboBoxText& languageChoice() { return language_; }
  Gtk::ComboBoxText& themeChoice() { return theme_; }
  VxCard& card() { return card_; }

 private:
  void updateAvatar();
  void commitName();

  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
  Gtk::Box nameRow_{Gtk::ORIENTATION_HORIZONTAL, 14};
  VxAvatar avatar_{"?", 48};
  VxTextField name_{""};
  Gtk::Box choices_{Gtk::ORIENTATION_HORIZONTAL, 14};
  Gtk::Box languageBox_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label languageCaption_;
  Gtk::ComboBoxText language_;
  Gtk::Box themeBox_{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::Label themeCaption_;
  Gtk::ComboBoxText theme_;
  VxCard card_;
  std::string filledFor_;
  bool refreshing_ = false;
};

}  // namespace vx
