// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/tray/tray_labels.h"

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_keys.h"

namespace vx {

// Copies the fixed texts out of one language and wraps the texts that need a value in functions,
// which ask that same language when they are called. forLocale only picks the language and goes
// through from().
TrayLabels TrayLabels::from(const L10n& l10n) {
  namespace k = L10nKey;
  TrayLabels labels;
  labels.open = l10n[k::trayOpen];
  labels.copyId = l10n[k::trayCopyId];
  labels.renew = l10n[k::trayRenew];
  labels.acceptIncoming = l10n[k::trayAcceptIncoming];
  labels.endAll = l10n[k::trayEndAll];
  labels.settings = l10n[k::traySettings];
  labels.quit = l10n[k::trayQuit];
  labels.statusReady = l10n[k::statusReady];
  labels.statusConnecting = l10n[k::statusConnecting];
  labels.statusOffline = l10n[k::statusOffline];
  labels.statusIncomingDisabled = l10n[k::statusIncomingDisabled];
  // The languages are immutable singletons that live for the whole program.
  const L10n* language = &l10n;
  // The pointer is captured by value because the local variable is gone when the functions run;
  // they rely on the language object outliving every copy of the labels.
  labels.controlledBy = [language](std::string_view name) { return language->trayControlledBy(name); };
  labels.activeSessions = [language](long long count) { return language->traySessions(count); };
  labels.password = [language](std::string_view password) { return language->trayPassword(password); };
  return labels;
}

TrayLabels TrayLabels::forLocale(std::string_view locale) { return from(L10n::forLocale(locale)); }

}  // namespace vx
