// SPDX-License-Identifier: GPL-3.0-or-later
// TrayLabels: every text of the tray menu, already in one language; the
// three that take a value are functions. The shell makes a new set whenever
// the language changes and hands it to the TrayService. Plain value; main
// thread only (the functions hold no state of their own).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vx {

class L10n;

struct TrayLabels {
  std::string open;
  std::string copyId;
  std::string renew;
  std::string acceptIncoming;
  std::string endAll;
  std::string settings;
  std::string quit;
  std::string statusReady;
  std::string statusConnecting;
  std::string statusOffline;
  std::string statusIncomingDisabled;
  std::function<std::string(std::string_view name)> controlledBy;
  std::function<std::string(long long count)> activeSessions;
  std::function<std::string(std::string_view password)> password;

  // The labels of one language.
  static TrayLabels from(const L10n& l10n);
  // The labels of the language a locale setting selects ("fr" French,
  // anything else English).
  static TrayLabels forLocale(std::string_view locale);
};

}  // namespace vx
