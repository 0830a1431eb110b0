// SPDX-License-Identifier: GPL-3.0-or-later
// VxThemeManager: installs the generated theme on a Gdk screen (one
// Gtk::CssProvider at application priority) and switches between light and
// dark. A switch animates the semantic palette role by role over 200 ms by
// re-applying the style sheet with interpolated colours on the scheduler's
// clock; with reduced motion it jumps. The mode comes from the settings'
// theme_mode ("light", "dark", anything else follows the desktop's
// preference for dark). Main thread only.
#pragma once

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>

#include <string>

#include "app/theme/vx_theme.h"
#include "base/observable.h"
#include "base/timer.h"

namespace vx {

class VxThemeManager : public Observable {
 public:
  static constexpr std::chrono::milliseconds kSwitchDuration{200};

  explicit VxThemeManager(Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default());
  ~VxThemeManager() override;
  VxThemeManager(const VxThemeManager&) = delete;
  VxThemeManager& operator=(const VxThemeManager&) = delete;

  // Applies the theme of the mode; animates when the brightness changes and
  // the theme was already applied once.
  void setThemeMode(const std::string& themeMode);
  // Applies the light or dark theme at once (no animation).
  void applyNow(bool dark);

  // The theme the manager is heading to (the final one during a switch).
  bool isDark() const { return dark_; }
  // The palette applied right now (interpolated during a switch).
  const VxSemantic& semantic() const { return shown_; }
  bool animating() const { return timer_.active(); }
  // True when the desktop prefers a dark theme.
  static bool systemPrefersDark();

  // The palette of the most recently created manager still alive, or the
  // light palette when there is none (for painters that need a role colour
  // outside the style sheet).
  static VxSemantic current();
  // Whether that manager heads to the dark theme (false without one).
  static bool currentIsDark();

 private:
  void load(const VxSemantic& palette);
  void onFrame();

  Glib::RefPtr<Gdk::Screen> screen_;
  Glib::RefPtr<Gtk::CssProvider> provider_;
  bool installed_ = false;
  bool applied_ = false;
  bool dark_ = false;
  VxSemantic from_ = VxSemantic::light();
  VxSemantic shown_ = VxSemantic::light();
  std::int64_t startMicros_ = 0;
  Timer timer_;
};

}  // namespace vx
