// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/l10n/locale_state.h"

namespace vx {

// Keeps the locale text and the L10n chosen from it. locale_ is declared first, so it is set
// before l10n_ reads it.
LocaleState::LocaleState(std::string locale) : locale_(std::move(locale)), l10n_(&L10n::forLocale(locale_)) {}

void LocaleState::setLocale(const std::string& locale) {
  locale_ = locale;
  const L10n* next = &L10n::forLocale(locale);
  if (next == l10n_) return;
  l10n_ = next;
  notifyListeners();
}

}  // namespace vx
