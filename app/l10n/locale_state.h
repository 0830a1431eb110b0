// SPDX-License-Identifier: GPL-3.0-or-later
// LocaleState: the application's current language, observable. It holds the
// settings' locale and the L10n it selects ("fr" French, anything else
// English); setting a locale of another language notifies every listener
// once, so all screens redraw their texts together. Main thread only.
#pragma once

#include <string>

#include "app/l10n/app_localizations.h"
#include "base/observable.h"

namespace vx {

class LocaleState : public Observable {
 public:
  explicit LocaleState(std::string locale = "fr");

  // Switches to the language of the locale; notifies only when the
  // language changes.
  void setLocale(const std::string& locale);

  const std::string& locale() const { return locale_; }
  const L10n& l10n() const { return *l10n_; }

 private:
  std::string locale_;
  const L10n* l10n_;
};

}  // namespace vx
