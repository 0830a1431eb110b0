// SPDX-License-Identifier: GPL-3.0-or-later
// followSettings: the language and the theme of a test's screen follow the
// controller's settings, as under the application root. Applies the theme
// at once; the returned subscription keeps both following. Main thread only.
#pragma once

#include "app/l10n/locale_state.h"
#include "app/state/app_controller.h"
#include "app/theme/vx_theme_manager.h"
#include "base/stream.h"

namespace vx::test {

inline Subscription followSettings(AppController& c, LocaleState& locale, VxThemeManager& theme) {
  theme.applyNow(c.settings().themeMode == "dark");
  return c.observe([&c, &locale, &theme] {
    locale.setLocale(c.settings().locale);
    const bool dark = c.settings().themeMode == "dark";
    if (dark != theme.isDark()) theme.applyNow(dark);
  });
}

}  // namespace vx::test
